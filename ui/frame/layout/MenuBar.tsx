// The application menu under the title bar.
import { useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import { useI18n } from '../../shared/i18n/i18n';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { useBillingSettings } from '../../data/billing/billingSettings';
import { runMenuCommand } from './menuCommands';
import { buildMenus, type MenuItem } from './menuTable';

const surface =
  'border-vanto-light-border bg-vanto-light-bg dark:border-vanto-dark-border dark:bg-vanto-dark-surface';

export function MenuBar() {
  const { t } = useI18n();
  const navigate = useNavigate();
  const [openIndex, setOpenIndex] = useState<number | null>(null);
  const bar = useRef<HTMLDivElement>(null);
  const { customerType } = useBillingSettings();
  const agent = useSettingsStore(
    useShallow((s) => ({ isAgent: s.isAgent, agentApplicationStatus: s.agentApplicationStatus })),
  );
  const menus = buildMenus({ customerType, ...agent });

  useEffect(() => {
    if (openIndex === null) return;
    const onPointer = (e: MouseEvent) => {
      if (!bar.current?.contains(e.target as Node)) setOpenIndex(null);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setOpenIndex(null);
    };
    document.addEventListener('mousedown', onPointer);
    window.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPointer);
      window.removeEventListener('keydown', onKey);
    };
  }, [openIndex]);

  const choose = (entry: MenuItem) => {
    setOpenIndex(null);
    if ('route' in entry) void navigate(entry.route);
    else runMenuCommand(entry.command, navigate);
  };

  return (
    // A press on the menus never takes the focus, so Edit acts on the field
    // and the selection the user was working in.
    <div
      ref={bar}
      role="menubar"
      aria-label={t('titleBar.mainMenu')}
      className="flex h-7 items-center gap-0.5 px-1 text-[13px]"
      onMouseDown={(e) => e.preventDefault()}
    >
      {menus.map((menu, index) => (
        <div key={menu.titleKey} className="relative">
          <button
            type="button"
            aria-haspopup="menu"
            aria-expanded={openIndex === index}
            className={`rounded px-2.5 py-0.5 hover:bg-vanto-accent/10 ${openIndex === index ? 'bg-vanto-accent/15 text-vanto-accent' : ''}`}
            onClick={() => setOpenIndex(openIndex === index ? null : index)}
            onMouseEnter={() => openIndex !== null && openIndex !== index && setOpenIndex(index)}
          >
            {t(menu.titleKey)}
          </button>
          {openIndex === index && (
            <div role="menu" aria-label={t(menu.titleKey)} className={`absolute top-full left-0 z-50 mt-0.5 min-w-56 rounded-md border py-1 shadow-lg ${surface}`}>
              {menu.entries.map((entry, i) =>
                entry === 'separator' ? (
                  <div key={`sep-${i}`} role="separator" className="my-1 border-t border-vanto-light-border dark:border-vanto-dark-border" />
                ) : (
                  <button
                    key={entry.labelKey}
                    type="button"
                    role="menuitem"
                    className="flex w-full items-center justify-between gap-6 px-3 py-1 text-left whitespace-nowrap hover:bg-vanto-accent/10 hover:text-vanto-accent"
                    onClick={() => choose(entry)}
                  >
                    <span>{t(entry.labelKey)}</span>
                    {entry.shortcut && (
                      <span className="text-xs text-vanto-light-muted dark:text-vanto-dark-muted">{entry.shortcut}</span>
                    )}
                  </button>
                ),
              )}
            </div>
          )}
        </div>
      ))}
    </div>
  );
}
