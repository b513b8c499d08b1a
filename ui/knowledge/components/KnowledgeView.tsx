// The knowledge page: documents to keep as reference and pin as context.
import { useEffect, useRef, useState } from 'react';
import { openExternalUrl } from '../../bridge/knowledgeCommands';
import { fill, useI18n } from '../../shared/i18n/i18n';
import { estimateTokens, isWebDocument, type KnowledgeDocument } from '../lib/document';
import { addUrlDocument, importKnowledgeFiles } from '../lib/imports';
import { groupDigits, useKnowledgeStore } from '../stores/knowledgeStore';
import { BookmarkPicker, type BookmarkCache } from './BookmarkPicker';
import { DocumentPreview } from './DocumentPreview';
import { DocumentRow } from './DocumentRow';
import { BookmarkIcon, UploadIcon } from './icons';

const logFailure = (what: string) => (e: unknown) => console.error(what, e);

function openInBrowser(url: string): void {
  openExternalUrl(url).catch(logFailure('Failed to open URL in browser:'));
}

function totals(text: string, docs: KnowledgeDocument[]): string {
  const tokens = docs.reduce((sum, d) => sum + estimateTokens(d.content), 0);
  return fill(fill(text, '${tokens}', groupDigits(tokens)), '${count}', String(docs.length));
}

const button =
  'inline-flex items-center gap-2 rounded-lg px-3 py-2 text-sm font-medium disabled:cursor-not-allowed disabled:opacity-50';
const secondary = `${button} border border-vanto-light-border hover:bg-vanto-light-surface dark:border-vanto-dark-border dark:hover:bg-vanto-dark-surface`;
const muted = 'text-vanto-light-muted dark:text-vanto-dark-muted';

export function KnowledgeView() {
  const { t } = useI18n();
  const documents = useKnowledgeStore((s) => s.documents);
  const isLoading = useKnowledgeStore((s) => s.isLoading);
  const [address, setAddress] = useState('');
  const [fetching, setFetching] = useState(false);
  const [message, setMessage] = useState('');
  const [pickerOpen, setPickerOpen] = useState(false);
  const [preview, setPreview] = useState<KnowledgeDocument | null>(null);
  const bookmarks = useRef<BookmarkCache>({ list: null });
  const shown = useRef(true);

  useEffect(() => {
    shown.current = true;
    useKnowledgeStore.getState().loadDocuments();
    return () => {
      shown.current = false;
    };
  }, []);

  const show = (text: string | null) => {
    if (shown.current && text !== null) setMessage(text);
  };

  async function addAddress() {
    if (!address.trim() || fetching) return;
    setFetching(true);
    setMessage('');
    const result = await addUrlDocument(address);
    if (!shown.current) return;
    if (result.stored) setAddress('');
    setMessage(result.message);
    setFetching(false);
  }

  const store = useKnowledgeStore.getState;
  const pinned = documents.filter((d) => d.pinned);
  const browse = (doc: KnowledgeDocument) => openInBrowser(doc.filename);

  return (
    <main className="h-full overflow-y-auto">
      <div className="mx-auto max-w-4xl px-6 py-6">
        <header className="flex flex-wrap items-start justify-between gap-4">
          <div className="min-w-0">
            <h1 className="text-2xl font-semibold tracking-tight">{t('knowledge.title')}</h1>
            <p className={`mt-1 text-sm ${muted}`}>{t('knowledge.supportedTypes')}</p>
          </div>
          <button
            type="button"
            className={`${button} bg-vanto-accent2 text-white hover:bg-vanto-accent`}
            onClick={() => importKnowledgeFiles().then(show, logFailure('[knowledge] import failed:'))}
          >
            <UploadIcon />
            {t('knowledge.upload')}
          </button>
        </header>

        <p className="mt-4 text-sm">{t('knowledge.intro')}</p>
        {documents.length > 0 && (
          <p className={`mt-1 text-xs ${muted}`} data-testid="knowledge-totals">
            <span>{totals(t('knowledge.tokensPinnedTotal'), pinned)}</span>
            <span className="mx-2" aria-hidden="true">{' · '}</span>
            <span>{totals(t('knowledge.tokensAllTotal'), documents)}</span>
          </p>
        )}

        <section className="mt-5">
          <div className="relative flex flex-wrap gap-2">
            <input
              type="text"
              inputMode="url"
              spellCheck={false}
              value={address}
              onChange={(e) => setAddress(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === 'Enter') void addAddress();
              }}
              placeholder={t('knowledge.urlPlaceholder')}
              aria-label={t('knowledge.addUrl')}
              className="min-w-48 flex-1 rounded-lg border border-vanto-light-border bg-vanto-light-bg px-3 py-2 text-sm outline-none focus:border-vanto-accent dark:border-vanto-dark-border dark:bg-vanto-dark-bg"
            />
            <button type="button" className={secondary} title={t('knowledge.bookmarksTooltip')} onClick={() => setPickerOpen((o) => !o)}>
              <BookmarkIcon />
              {t('knowledge.fromBookmarks')}
            </button>
            <button
              type="button"
              className={`${button} bg-vanto-accent2 text-white hover:bg-vanto-accent`}
              disabled={!address.trim() || fetching}
              onClick={() => void addAddress()}
            >
              {fetching ? t('knowledge.fetching') : t('knowledge.addUrl')}
            </button>
            {pickerOpen && (
              <BookmarkPicker
                cache={bookmarks.current}
                onPick={(url) => {
                  setAddress(url);
                  setPickerOpen(false);
                }}
                onClose={() => setPickerOpen(false)}
              />
            )}
          </div>
          <p className={`mt-1 text-xs ${muted}`}>{t('knowledge.urlHelp')}</p>
          {message && (
            <p role="status" className="mt-2 whitespace-pre-line text-sm text-vanto-warning">
              {message}
            </p>
          )}
        </section>

        <section className="mt-6">
          {isLoading && documents.length === 0 ? (
            <p className={`text-sm ${muted}`}>{t('common.loading')}</p>
          ) : documents.length === 0 ? (
            <div className="rounded-xl border border-dashed border-vanto-light-border px-6 py-12 text-center dark:border-vanto-dark-border">
              <p className="font-medium">{t('knowledge.empty')}</p>
              <p className={`mt-1 text-sm ${muted}`}>{t('knowledge.emptyDesc')}</p>
            </div>
          ) : (
            <ul className="flex flex-col gap-2" aria-label={t('knowledge.title')}>
              {documents.map((doc) => (
                <DocumentRow
                  key={doc.id}
                  doc={doc}
                  onOpen={() => (isWebDocument(doc.filename) ? browse(doc) : setPreview(doc))}
                  onPreview={() => setPreview(doc)}
                  onBrowse={() => browse(doc)}
                  onTogglePin={() => store().togglePinned(doc.id).catch(logFailure('[knowledge] pin write failed:'))}
                  onDelete={() => store().removeDocument(doc.id).catch(logFailure('[knowledge] delete failed:'))}
                />
              ))}
            </ul>
          )}
        </section>
      </div>
      {preview && <DocumentPreview doc={preview} onBrowse={() => browse(preview)} onClose={() => setPreview(null)} />}
    </main>
  );
}
