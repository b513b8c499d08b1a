// The quick commands in their compact form: a small button whose pop-over
// above it lists the commands; a pick hands its prefix to the input.
import { useEffect, useRef, useState } from 'react';
import { useI18n } from '../shared/i18n/i18n';
import type { QuickCommandChoice } from './services';

const border = 'border-vanto-light-border dark:border-vanto-dark-border';
const surface = 'bg-vanto-light-surface dark:bg-vanto-dark-surface';
const muted = 'text-vanto-light-muted dark:text-vanto-dark-muted';

export function CommandsMenu({ commands, onPick }: { commands: readonly QuickCommandChoice[]; onPick: (prefix: string) => void }) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  const menu = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const close = (e: MouseEvent) => {
      if (!menu.current?.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', close);
    return () => document.removeEventListener('mousedown', close);
  }, [open]);

  return (
    <div className="relative" ref={menu}>
      <button
        type="button"
        aria-label={t('chat.commands')}
        title={t('chat.commands')}
        aria-expanded={open}
        className={`flex h-8 w-8 items-center justify-center rounded-md border text-sm ${border} ${muted} hover:text-vanto-accent`}
        onClick={() => setOpen((o) => !o)}
      >
        <svg viewBox="0 0 24 24" className="h-4 w-4" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" aria-hidden="true">
          <path d="M13 2 3 14h9l-1 8 10-12h-9l1-8Z" />
        </svg>
      </button>
      {open && (
        <div role="menu" className={`absolute bottom-full left-0 z-10 mb-1 max-h-44 w-60 overflow-y-auto rounded-md border p-1 shadow ${border} ${surface}`}>
          <div className={`px-2 py-1 text-xs font-semibold ${muted}`}>{t('chat.commands')}</div>
          {commands.map((c) => (
            <button
              key={c.id}
              role="menuitem"
              type="button"
              className="block w-full rounded px-2 py-1 text-left text-xs hover:bg-vanto-accent/10"
              onClick={() => {
                setOpen(false);
                onPick(c.prefix);
              }}
            >
              {t(c.labelKey)}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
