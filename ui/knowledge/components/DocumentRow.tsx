import { useI18n } from '../../shared/i18n/i18n';
import { estimateTokens, isWebDocument, type KnowledgeDocument } from '../lib/document';
import { groupDigits } from '../stores/knowledgeStore';
import { ExternalIcon, EyeIcon, PinIcon, TrashIcon } from './icons';

export function documentFacts(doc: KnowledgeDocument, tokensWord: string): string {
  return `~${groupDigits(estimateTokens(doc.content))} ${tokensWord} · ${groupDigits(doc.content.length)} chars`;
}

export function shortDate(iso: string, language: string): string {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? iso : date.toLocaleDateString(language === 'nb' ? 'nb-NO' : 'en-US');
}

const iconBase = 'rounded-md p-1.5 hover:bg-vanto-light-surface dark:hover:bg-vanto-dark-bg';
const iconButton = `${iconBase} text-vanto-light-muted hover:text-vanto-light-text dark:text-vanto-dark-muted dark:hover:text-vanto-dark-text`;
const activeButton = `${iconBase} text-vanto-accent2 dark:text-vanto-accent`;

export function DocumentRow({
  doc,
  onOpen,
  onPreview,
  onBrowse,
  onTogglePin,
  onDelete,
}: {
  doc: KnowledgeDocument;
  onOpen: () => void;
  onPreview: () => void;
  onBrowse: () => void;
  onTogglePin: () => void;
  onDelete: () => void;
}) {
  const { t, language } = useI18n();
  const pinLabel = doc.pinned ? t('knowledge.unpin') : t('knowledge.pin');
  return (
    <li
      data-pinned={doc.pinned || undefined}
      className={`flex items-center gap-3 rounded-lg border px-4 py-3 ${
        doc.pinned
          ? 'border-vanto-accent bg-vanto-accent/10'
          : 'border-vanto-light-border bg-vanto-light-surface dark:border-vanto-dark-border dark:bg-vanto-dark-surface'
      }`}
    >
      <div className="min-w-0 flex-1">
        <button type="button" onClick={onOpen} className="block max-w-full truncate text-left text-sm font-medium hover:underline">
          {doc.filename}
        </button>
        <p className="mt-0.5 text-xs text-vanto-light-muted dark:text-vanto-dark-muted">
          {documentFacts(doc, t('knowledge.tokensSuffix'))} · {shortDate(doc.createdAt, language)}
        </p>
      </div>
      <div className="flex shrink-0 items-center gap-1">
        <button type="button" className={iconButton} onClick={onPreview} title={t('knowledge.previewContent')} aria-label={t('knowledge.previewContent')}>
          <EyeIcon />
        </button>
        {isWebDocument(doc.filename) && (
          <button type="button" className={iconButton} onClick={onBrowse} title={t('knowledge.openInBrowser')} aria-label={t('knowledge.openInBrowser')}>
            <ExternalIcon />
          </button>
        )}
        <button
          type="button"
          className={doc.pinned ? activeButton : iconButton}
          onClick={onTogglePin}
          title={doc.pinned ? t('knowledge.unpin') : t('knowledge.pinTooltip')}
          aria-label={pinLabel}
          aria-pressed={doc.pinned}
        >
          <PinIcon filled={doc.pinned} />
        </button>
        <button type="button" className={`${iconButton} hover:text-vanto-danger`} onClick={onDelete} title={t('chat.delete')} aria-label={t('chat.delete')}>
          <TrashIcon />
        </button>
      </div>
    </li>
  );
}
