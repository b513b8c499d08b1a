// The modal frame the billing dialogs share: a dimmed backdrop whose click
// closes, a close button, and Escape while the dialog allows it.
import { useEffect, type ReactNode } from 'react';
import { useI18n } from '../shared/i18n/i18n';
import { CloseIcon } from './icons';

export function Dialog(props: { labelledBy: string; onClose: () => void; escapeCloses: boolean; children: ReactNode }) {
  const { t } = useI18n();
  const { onClose, escapeCloses } = props;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && escapeCloses) onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose, escapeCloses]);
  return (
    <div
      className="fixed inset-0 z-[100] flex items-center justify-center bg-black/60 p-4 backdrop-blur-sm"
      onClick={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div role="dialog" aria-modal="true" aria-labelledby={props.labelledBy}
        className="relative max-h-full w-full max-w-md overflow-y-auto rounded-xl border border-vanto-light-border bg-vanto-light-bg p-6 shadow-2xl dark:border-vanto-dark-border dark:bg-vanto-dark-surface">
        <button type="button" aria-label={t('common.close')} onClick={onClose}
          className="absolute top-3 right-3 rounded p-1 text-vanto-light-muted hover:bg-vanto-light-surface dark:text-vanto-dark-muted dark:hover:bg-vanto-dark-bg">
          <CloseIcon />
        </button>
        {props.children}
      </div>
    </div>
  );
}

export const buttonClass = {
  plain: 'rounded-lg border border-vanto-light-border px-4 py-2 text-sm disabled:opacity-60 dark:border-vanto-dark-border',
  primary: 'rounded-lg bg-vanto-accent px-4 py-2 text-sm font-semibold text-vanto-light-bg hover:opacity-90 disabled:opacity-60',
};
