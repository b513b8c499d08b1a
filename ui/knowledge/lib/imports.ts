// The knowledge page's ways of adding documents. Each resolves with the text
// for the page's message line ('' clears it).
import { fetchPublicUrl, openFilesDialog, readFileBytes, readFileContent } from '../../bridge/knowledgeCommands';
import { fill, t } from '../../shared/i18n/i18n';
import { groupDigits, useKnowledgeStore } from '../stores/knowledgeStore';
import { FILE_TEXT_LIMIT, fileNameOf, isPdfName, looksBinary } from './fileText';
import { extractTextFromPdf } from './pdfText';
import { htmlToText, isTextualContentType } from './webText';

export const WEB_TEXT_LIMIT = 50_000;

const newDocument = (filename: string, content: string) => ({
  id: crypto.randomUUID(),
  filename,
  content,
  pinned: false,
  createdAt: new Date().toISOString(),
});

const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));

export interface UrlImport {
  stored: boolean;
  message: string;
}

/** Fetches a web page and stores its text; `address` is the field's text. */
export async function addUrlDocument(address: string): Promise<UrlImport> {
  const refused = (message: string) => ({ stored: false, message });
  const url = address.trim();
  try {
    const response = await fetchPublicUrl(url);
    if (response.status >= 400) return refused(t('knowledge.fetchError'));
    if (!isTextualContentType(response.headers['content-type'] ?? response.headers['Content-Type'])) {
      return refused(t('knowledge.nonTextualResponse'));
    }
    const text = htmlToText(response.body);
    if (!text) return refused(t('knowledge.emptyResponse'));
    // Awaited: a page that could not be stored must not look saved.
    await useKnowledgeStore.getState().addDocument(newDocument(url, text.slice(0, WEB_TEXT_LIMIT)));
    return { stored: true, message: text.length > WEB_TEXT_LIMIT ? t('knowledge.contentTruncated') : '' };
  } catch (e) {
    return refused(`${t('knowledge.fetchError')}: ${errorText(e)}`);
  }
}

/** Reads one chosen file; resolves with its text or rejects with the refusal text. */
async function readDocumentText(path: string, name: string): Promise<string> {
  if (isPdfName(name)) {
    let text: string;
    try {
      text = await extractTextFromPdf(await readFileBytes(path), { grouped: groupDigits });
    } catch (e) {
      console.error('Failed to read file:', e);
      throw t('knowledge.fileReadError');
    }
    if (!text.trim()) throw t('knowledge.pdfNoText');
    return text;
  }
  let text: string;
  try {
    text = await readFileContent(path);
  } catch (e) {
    console.error('Failed to read file:', e);
    // The host refuses files past 20 MiB before reading them.
    throw typeof e === 'string' && e.startsWith('File too large (') ? t('knowledge.fileTooLarge') : t('knowledge.fileReadError');
  }
  if (looksBinary(text)) {
    console.warn(`[knowledge] Binary file rejected: ${name}`);
    throw t('knowledge.fileReadError');
  }
  return text;
}

/** Opens the file dialog and imports the chosen files one after another; null when cancelled. */
export async function importKnowledgeFiles(): Promise<string | null> {
  let paths: string[] | null;
  try {
    paths = await openFilesDialog({ filters: [{ name: 'Documents', extensions: ['txt', 'md', 'json', 'csv', 'log', 'pdf'] }] });
  } catch (e) {
    console.error('File dialog failed:', e);
    return null;
  }
  if (!paths || paths.length === 0) return null;
  let done = 0;
  const refusals: string[] = [];
  for (const path of paths) {
    const name = fileNameOf(path);
    try {
      const text = await readDocumentText(path, name);
      if (text.length > FILE_TEXT_LIMIT) {
        console.warn(`[knowledge] File too large: ${name} (${text.length} chars)`);
        throw t('knowledge.fileTooLarge');
      }
      // Awaited: a file whose row could not be written counts as failed.
      await useKnowledgeStore.getState().addDocument(newDocument(name, text));
      done++;
    } catch (e) {
      refusals.push(`${name}: ${typeof e === 'string' ? e : errorText(e)}`);
    }
  }
  if (refusals.length === 0) return '';
  const lines = done > 0 ? [fill(fill(t('knowledge.uploadPartial'), '{ok}', String(done)), '{fail}', String(refusals.length))] : [];
  return [...lines, ...refusals].join('\n');
}
