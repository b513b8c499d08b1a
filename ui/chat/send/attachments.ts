// Files for the composer: dropped or chosen files read as text or sent for
// text extraction, and file paths pasted into the input read from disk.
import { t } from '../../shared/i18n/i18n';
import { getAccessToken } from '../../data/auth/accessToken';
import { DEFAULT_SITE_ORIGIN } from '../../data/defaults';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { readTextFileForChat, uploadAttachment } from '../../bridge/chatCommands';
import { ATTACHMENT_LIMIT_BYTES, hasTextExtension, type AttachedFile } from './prompts';
import { lastSegment, type PastedPath } from './savePath';

function siteOrigin(authUrl: string): string {
  try {
    const u = new URL(authUrl);
    return `${u.protocol}//${u.host}`;
  } catch {
    return DEFAULT_SITE_ORIGIN;
  }
}

export async function extractAttachmentText(file: File): Promise<string | null> {
  const { isConnectedToQuorlan, authUrl } = useSettingsStore.getState();
  if (!isConnectedToQuorlan) return null;
  try {
    const token = await getAccessToken();
    if (!token) return null;
    const url = `${authUrl ? siteOrigin(authUrl) : DEFAULT_SITE_ORIGIN}/api/ai/attachments`;
    const bytes = new Uint8Array(await file.arrayBuffer());
    const answer = await uploadAttachment(url, token, file.name, bytes);
    if (answer.status < 200 || answer.status > 299) {
      console.warn(`[attachments] ${file.name} → HTTP ${answer.status}`);
      return null;
    }
    const body = JSON.parse(answer.body) as { kind?: unknown; text?: unknown };
    if (body.kind === 'error' || body.kind === 'image') return null;
    return typeof body.text === 'string' && body.text !== '' ? body.text : null;
  } catch (e) {
    console.warn('[attachments] extract failed:', e);
    return null;
  }
}

const placeholderFor = (name: string) => `[${t('chat.fileAttached')}: ${name}]`;

/** Reads the files in order; one over the size limit is skipped. */
export async function readAttachments(files: readonly File[]): Promise<AttachedFile[]> {
  const out: AttachedFile[] = [];
  for (const file of files) {
    if (file.size > ATTACHMENT_LIMIT_BYTES) {
      console.warn(`[ChatView] Skipping ${file.name}: ${file.size} bytes exceeds 10 MB limit`);
      continue;
    }
    if (file.type.startsWith('text/') || hasTextExtension(file.name)) {
      try {
        out.push({ name: file.name, content: await file.text() });
      } catch {
        out.push({ name: file.name, content: placeholderFor(file.name) });
      }
    } else {
      out.push({ name: file.name, content: (await extractAttachmentText(file)) ?? placeholderFor(file.name) });
    }
  }
  return out;
}

export interface PastedPaths {
  /** What remains of the pasted text, white space collapsed. */
  text: string;
  files: AttachedFile[];
}

/** Reads the pasted paths; an unreadable one stays in the text. */
export async function takePastedPaths(pasted: string, paths: readonly PastedPath[]): Promise<PastedPaths> {
  let text = pasted;
  const files: AttachedFile[] = [];
  for (const { path, raw } of paths) {
    try {
      const content = await readTextFileForChat(path);
      files.push({ name: lastSegment(path), content });
      text = text.replace(raw, '');
    } catch (e) {
      console.warn('[InputBar] paste-path read failed:', path, e);
    }
  }
  return { text: text.replace(/\s+/g, ' ').trim(), files };
}
