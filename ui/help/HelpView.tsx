// The help centre: articles by category, search, questions and the shortcut panel.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useLocation } from 'react-router';
import { PRODUCT } from '../bridge/product';
import { useI18n } from '../shared/i18n/i18n';
import {
  getHelpArticles,
  getHelpCategories,
  getHelpFaqs,
  searchHelpArticles,
  searchHelpFaqs,
  type HelpArticle,
  type HelpFaq,
} from '../data/help/helpService';
import { HelpIcon } from './helpIcons';

export const SEARCH_DELAY_MS = 300;

const SHORTCUTS: [string, string][] = [
  ['Ctrl+N', 'help.shortcutCtrlN'],
  ['Ctrl+1..6', 'help.shortcutCtrlNav'],
  ['Alt+L', 'help.shortcutAltL'],
  ['Enter', 'help.shortcutEnter'],
  ['Shift+Enter', 'help.shortcutShiftEnter'],
  ['Esc', 'help.shortcutEsc'],
];

const card = 'rounded-lg border border-vanto-light-border bg-vanto-light-bg dark:border-vanto-dark-border dark:bg-vanto-dark-surface';
const muted = 'text-vanto-light-muted dark:text-vanto-dark-muted';

function Accordion({ icon, title, children }: { icon?: string; title: string; children: string }) {
  const [open, setOpen] = useState(false);
  return (
    <div className={card}>
      <button type="button" aria-expanded={open} onClick={() => setOpen(!open)} className="flex w-full items-center gap-3 px-4 py-3 text-left">
        {icon && <HelpIcon name={icon} className="h-4 w-4 text-vanto-accent" />}
        <span className="flex-1 font-medium">{title}</span>
        <svg aria-hidden="true" viewBox="0 0 24 24" className={`h-4 w-4 transition-transform ${open ? 'rotate-180' : ''}`} fill="none" stroke="currentColor" strokeWidth="2">
          <path d="m6 9 6 6 6-6" />
        </svg>
      </button>
      {open && <p className={`px-4 pb-4 text-sm leading-relaxed whitespace-pre-line ${muted}`}>{children}</p>}
    </div>
  );
}

export function HelpView() {
  const { t, language } = useI18n();
  const { hash } = useLocation();
  const [articles, setArticles] = useState<HelpArticle[]>([]);
  const [categories, setCategories] = useState<string[]>([]);
  const [faqs, setFaqs] = useState<HelpFaq[]>([]);
  const [loading, setLoading] = useState(true);
  const [search, setSearch] = useState('');
  const [category, setCategory] = useState<string | null>(null);
  const query = search.trim();

  useEffect(() => {
    let live = true;
    setCategory(null);
    setLoading(true);
    Promise.all([getHelpArticles(language), getHelpCategories(language), getHelpFaqs(language)])
      .then(([a, c, f]) => {
        if (!live) return;
        setArticles(a);
        setCategories(c);
        setFaqs(f);
      })
      .catch((e: unknown) => {
        if (live) console.error('[HelpView] Failed to load help content:', e);
      })
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
    };
  }, [language]);

  // Searching waits for a pause in typing; clearing the field brings all entries back.
  const searched = useRef(false);
  useEffect(() => {
    let live = true;
    if (query === '') {
      if (!searched.current) return;
      searched.current = false;
      Promise.all([getHelpArticles(language), getHelpFaqs(language)])
        .then(([a, f]) => {
          if (!live) return;
          setArticles(a);
          setFaqs(f);
        })
        .catch(() => {});
      return () => {
        live = false;
      };
    }
    const timer = setTimeout(() => {
      Promise.all([searchHelpArticles(language, query), searchHelpFaqs(language, query)])
        .then(([a, f]) => {
          if (!live) return;
          searched.current = true;
          setArticles(a);
          setFaqs(f);
        })
        .catch((e: unknown) => console.error('[HelpView] Search failed:', e));
    }, SEARCH_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [query, language]);

  useEffect(() => {
    if (loading || !hash) return;
    const id = decodeURIComponent(hash.slice(1));
    const frame = requestAnimationFrame(() => document.getElementById(id)?.scrollIntoView({ behavior: 'smooth', block: 'start' }));
    return () => cancelAnimationFrame(frame);
  }, [loading, hash, language]);

  const groups = useMemo(() => {
    const shown = category ? articles.filter((a) => a.category === category) : articles;
    const byCategory = new Map<string, HelpArticle[]>();
    for (const a of shown) byCategory.set(a.category, [...(byCategory.get(a.category) ?? []), a]);
    return [...byCategory.entries()];
  }, [articles, category]);

  const chip = (selected: boolean) =>
    `rounded-full border px-3 py-1 text-xs ${selected ? 'border-vanto-accent bg-vanto-accent text-white' : 'border-vanto-light-border hover:border-vanto-accent dark:border-vanto-dark-border'}`;

  const header = (
    <header>
      <h1 className="text-2xl font-semibold">{t('help.title')}</h1>
      <p className={`text-sm ${muted}`}>
        {t('common.appName')} v{PRODUCT.version}
      </p>
    </header>
  );

  if (loading) {
    return (
      <div className="mx-auto max-w-4xl space-y-6 p-6">
        {header}
        <div role="status" className={`flex items-center justify-center gap-3 py-12 ${muted}`}>
          <span className="h-5 w-5 animate-spin rounded-full border-2 border-vanto-accent border-t-transparent" />
          {t('help.loading')}
        </div>
      </div>
    );
  }

  return (
    <div className="mx-auto max-w-4xl space-y-6 p-6">
      {header}

      <input
        type="search"
        value={search}
        onChange={(e) => setSearch(e.target.value)}
        placeholder={t('help.searchPlaceholder')}
        aria-label={t('help.searchPlaceholder')}
        className={`w-full px-4 py-2 text-sm outline-none focus:border-vanto-accent ${card}`}
      />

      {query === '' && (
        <div className="flex flex-wrap gap-2">
          <button type="button" className={chip(category === null)} aria-pressed={category === null} onClick={() => setCategory(null)}>
            {t('help.allCategories')}
          </button>
          {categories.map((c) => (
            <button key={c} type="button" className={chip(category === c)} aria-pressed={category === c} onClick={() => setCategory(c)}>
              {t(`help.categories.${c}`)}
            </button>
          ))}
        </div>
      )}

      {query !== '' && groups.length === 0 && faqs.length === 0 && <p className={muted}>{t('help.searchNoResults')}</p>}

      {groups.map(([name, items]) => (
        <section key={name} className="space-y-2">
          <h2 className="text-sm font-semibold tracking-wide text-vanto-accent uppercase">{t(`help.categories.${name}`)}</h2>
          {items.map((a) => (
            <Accordion key={a.id} icon={a.icon} title={a.title}>
              {a.body}
            </Accordion>
          ))}
        </section>
      ))}

      {faqs.length > 0 && (
        <section className="space-y-2">
          <h2 className="text-lg font-semibold">{t('help.faqTitle')}</h2>
          {faqs.map((f) => (
            <Accordion key={f.id} title={f.question}>
              {f.answer}
            </Accordion>
          ))}
        </section>
      )}

      <section id="shortcuts" className="space-y-2">
        <h2 className="text-lg font-semibold">{t('help.shortcutsTitle')}</h2>
        <div className={`divide-y divide-vanto-light-border dark:divide-vanto-dark-border ${card}`}>
          {SHORTCUTS.map(([keys, key]) => (
            <div key={keys} className="flex items-center gap-4 px-4 py-2 text-sm">
              <kbd className="min-w-28 rounded border border-vanto-light-border px-2 py-0.5 text-center font-mono text-xs dark:border-vanto-dark-border">{keys}</kbd>
              <span>{t(key)}</span>
            </div>
          ))}
        </div>
      </section>

      <p className={`text-center text-xs ${muted}`}>{t('help.copyright')}</p>
    </div>
  );
}
