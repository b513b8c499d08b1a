import { useI18n } from '../../shared/i18n/i18n';
import { isWebDocument, type KnowledgeDocument } from '../lib/document';
import { documentFacts } from './DocumentRow';
import { CloseIcon, ExternalIcon } from './icons';

/** The stored text as the model sees it, unformatted. */
export function DocumentPreview({ doc, onBrowse, onClose }: { doc: KnowledgeDocument; onBrowse: () => void; onClose: () => void }) {
  const { t } = useI18n();
  return (
    <div className="fixed inset-0 z-40 flex items-center justify-center bg-black/50 p-6" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div
        role="dialog"
        aria-label={doc.filename}
        className="flex max-h-full w-full max-w-3xl flex-col rounded-xl border border-vanto-light-border bg-vanto-light-bg shadow-xl dark:border-vanto-dark-border dark:bg-vanto-dark-surface"
      >
        <div className="flex items-start gap-3 border-b border-vanto-light-border px-5 py-3 dark:border-vanto-dark-border">
          <div className="min-w-0 flex-1">
            <h2 className="truncate text-base font-semibold">{doc.filename}</h2>
            <p className="text-xs text-vanto-light-muted dark:text-vanto-dark-muted">
              {documentFacts(doc, t('knowledge.tokensSuffix'))} · {t('knowledge.previewSubtitle')}
            </p>
          </div>
          {isWebDocument(doc.filename) && (
            <button type="button" onClick={onBrowse} title={t('knowledge.openInBrowser')} aria-label={t('knowledge.openInBrowser')} className="rounded-md p-1.5 hover:bg-vanto-light-surface dark:hover:bg-vanto-dark-bg">
              <ExternalIcon />
            </button>
          )}
          <button type="button" onClick={onClose} title={t('common.close')} aria-label={t('common.close')} className="rounded-md p-1.5 hover:bg-vanto-light-surface dark:hover:bg-vanto-dark-bg">
            <CloseIcon />
          </button>
        </div>
        <pre className="min-h-0 flex-1 overflow-auto whitespace-pre-wrap break-words px-5 py-4 font-mono text-xs">{doc.content}</pre>
      </div>
    </div>
  );
}
