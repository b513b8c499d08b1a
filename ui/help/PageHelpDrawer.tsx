// The help drawer on the right: the article of the page being looked at.
import { useEffect, useRef } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { useI18n } from '../shared/i18n/i18n';
import { HelpIcon } from './helpIcons';
import { findPageHelp, renderHelpBody } from './pageHelp';
import { PAGE_HELP_ARTICLES } from './pageHelpArticles';
import { usePageHelpStore } from './pageHelpStore';

const muted = 'text-vanto-light-muted dark:text-vanto-dark-muted';
const link = 'text-sm text-vanto-accent hover:underline';

function HelpBody({ text }: { text: string }) {
  return (
    <>
      {renderHelpBody(text).map((block, i) =>
        block.kind === 'list' ? (
          <ul key={i} className="my-1 list-disc space-y-0.5 pl-5">
            {block.items.map((item, j) => (
              <li key={j}>{item}</li>
            ))}
          </ul>
        ) : (
          <p key={i} className="whitespace-pre-line">
            {block.text}
          </p>
        ),
      )}
    </>
  );
}

export function PageHelpDrawer() {
  const isOpen = usePageHelpStore((s) => s.isOpen);
  return isOpen ? <OpenDrawer /> : null;
}

function OpenDrawer() {
  const { t, language } = useI18n();
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const close = usePageHelpStore((s) => s.closeHelp);
  const closeButton = useRef<HTMLButtonElement>(null);
  const record = findPageHelp(pathname);
  const article = record ? (language === 'nb' ? record.nb : record.en) : undefined;

  // Focus goes to the close button, and back to where it was once the drawer closes.
  useEffect(() => {
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    closeButton.current?.focus();
    return () => {
      if (before && before.isConnected) before.focus();
    };
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopPropagation();
      close();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [close]);

  const go = (route: string) => {
    close();
    void navigate(route);
  };
  const titleOf = (route: string) => {
    const target = PAGE_HELP_ARTICLES.find((r) => r.route === route);
    return target ? (language === 'nb' ? target.nb : target.en).title : route;
  };

  return (
    <div className="fixed inset-0 z-[90]">
      <div data-testid="page-help-backdrop" className="absolute inset-0 bg-black/20 dark:bg-black/40" onClick={close} />
      <aside
        role="dialog"
        aria-modal="true"
        aria-label={t('pageHelp.drawerLabel')}
        className="animate-help-drawer absolute top-0 right-0 flex h-full w-[420px] max-w-[90vw] flex-col border-l border-vanto-light-border bg-vanto-light-bg shadow-2xl dark:border-vanto-dark-border dark:bg-vanto-dark-surface"
      >
        <header className="flex items-start gap-3 border-b border-vanto-light-border p-4 dark:border-vanto-dark-border">
          <span className="mt-0.5 rounded-lg bg-vanto-accent/15 p-2 text-vanto-accent">
            <HelpIcon name={record ? record.icon : 'help-circle'} className="h-5 w-5" />
          </span>
          <div className="min-w-0 flex-1">
            <h2 className="text-base font-semibold">{article ? article.title : t('pageHelp.noHelpTitle')}</h2>
            <p className={`truncate font-mono text-xs ${muted}`}>{record ? record.route : pathname}</p>
          </div>
          <button
            ref={closeButton}
            type="button"
            aria-label={t('pageHelp.close')}
            title={t('pageHelp.close')}
            onClick={close}
            className="rounded p-1 hover:bg-vanto-accent/10"
          >
            <svg aria-hidden="true" viewBox="0 0 24 24" className="h-4 w-4" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round">
              <path d="M18 6 6 18M6 6l12 12" />
            </svg>
          </button>
        </header>

        <div className="min-h-0 flex-1 space-y-4 overflow-y-auto p-4 text-sm leading-relaxed">
          {article ? (
            <>
              <p>{article.intro}</p>
              {article.sections.map((section) => (
                <section key={section.heading}>
                  <h3 className={`mb-1 text-xs font-semibold tracking-wide uppercase ${muted}`}>{section.heading}</h3>
                  <HelpBody text={section.body} />
                </section>
              ))}
              {article.tips && (
                <section className="rounded-lg border border-vanto-accent/30 bg-vanto-accent/10 p-3">
                  <h3 className="mb-1 text-xs font-semibold tracking-wide text-vanto-accent uppercase">{t('pageHelp.tipsHeading')}</h3>
                  <ul className="list-disc space-y-0.5 pl-5">
                    {article.tips.map((tip) => (
                      <li key={tip}>{tip}</li>
                    ))}
                  </ul>
                </section>
              )}
              {article.shortcuts && (
                <section>
                  <h3 className={`mb-1 text-xs font-semibold tracking-wide uppercase ${muted}`}>{t('pageHelp.shortcutsHeading')}</h3>
                  <ul className="space-y-1">
                    {article.shortcuts.map((s) => (
                      <li key={s.keys} className="flex items-center gap-3">
                        <kbd className="min-w-24 rounded border border-vanto-light-border px-1.5 py-0.5 text-center font-mono text-xs dark:border-vanto-dark-border">
                          {s.keys}
                        </kbd>
                        <span>{s.description}</span>
                      </li>
                    ))}
                  </ul>
                </section>
              )}
              {article.related && (
                <section>
                  <h3 className={`mb-1 text-xs font-semibold tracking-wide uppercase ${muted}`}>{t('pageHelp.relatedHeading')}</h3>
                  <ul className="space-y-1">
                    {article.related.map((route) => (
                      <li key={route}>
                        <button type="button" className={link} onClick={() => go(route)}>
                          {titleOf(route)}
                        </button>
                      </li>
                    ))}
                  </ul>
                </section>
              )}
            </>
          ) : (
            <>
              <p>{t('pageHelp.noHelpBody')}</p>
              <button type="button" className={link} onClick={() => go('/help')}>
                {t('pageHelp.openFullHelp')}
              </button>
            </>
          )}
        </div>

        <footer className={`flex items-center justify-between border-t border-vanto-light-border px-4 py-2 text-xs dark:border-vanto-dark-border ${muted}`}>
          <span>{t('pageHelp.footerHint')}</span>
          <button type="button" className={link} onClick={() => go('/help')}>
            {t('pageHelp.openFullHelp')}
          </button>
        </footer>
      </aside>
    </div>
  );
}
