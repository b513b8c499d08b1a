// Ready-made prompts to try in the chat, by kind.
import { useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { useI18n } from '../shared/i18n/i18n';
import { DEMO_CATEGORIES, DEMO_MESSAGES, estimatePromptTokens, isCollapsible, type DemoCategory } from './demoMessages';

export const COPIED_MARK_MS = 1800;

const BADGE: Record<DemoCategory, string> = {
  short: 'bg-vanto-light-muted/15 text-vanto-light-muted dark:bg-vanto-dark-muted/15 dark:text-vanto-dark-muted',
  business: 'bg-vanto-accent/15 text-vanto-accent',
  long: 'bg-vanto-success/15 text-vanto-success',
  reasoning: 'bg-vanto-warning/15 text-vanto-warning',
  recall: 'bg-vanto-accent2/15 text-vanto-accent2',
  norwegian: 'bg-vanto-danger/15 text-vanto-danger',
};

const muted = 'text-vanto-light-muted dark:text-vanto-dark-muted';

/** `useInChat` hands the text to the chat composer, unsent. */
export function DemoMessagesView({ useInChat }: { useInChat: (text: string) => void }) {
  const { t, language } = useI18n();
  const navigate = useNavigate();
  const [filter, setFilter] = useState<'all' | DemoCategory>('all');
  const [expanded, setExpanded] = useState<string | null>(null);
  const [copied, setCopied] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const number = (n: number) => n.toLocaleString(language === 'nb' ? 'nb-NO' : 'en-US');
  const shown = DEMO_MESSAGES.filter((m) => filter === 'all' || m.category === filter);

  const use = async (id: string, text: string) => {
    try {
      await navigator.clipboard.writeText(text);
    } catch (e) {
      console.warn('[demoMessages] clipboard write failed:', e);
    }
    setCopied(id);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied((c) => (c === id ? null : c)), COPIED_MARK_MS);
    useInChat(text);
    void navigate('/chat');
  };

  const chip = (selected: boolean) =>
    `rounded-full border px-3 py-1 text-xs ${selected ? 'border-vanto-accent bg-vanto-accent text-white' : 'border-vanto-light-border hover:border-vanto-accent dark:border-vanto-dark-border'}`;

  return (
    <div className="mx-auto max-w-5xl space-y-5 p-6">
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-semibold">{t('demoMessages.title')}</h1>
          <p className={`text-sm ${muted}`}>{t('demoMessages.subtitle')}</p>
        </div>
        <button type="button" onClick={() => void navigate('/chat')} className="rounded-lg bg-vanto-accent px-4 py-2 text-sm font-medium text-white">
          {t('nav.chat')}
        </button>
      </header>

      <div className="flex flex-wrap gap-2">
        <button type="button" className={chip(filter === 'all')} aria-pressed={filter === 'all'} onClick={() => setFilter('all')}>
          {t('demoMessages.filterAll')}
        </button>
        {DEMO_CATEGORIES.map((c) => (
          <button key={c} type="button" className={chip(filter === c)} aria-pressed={filter === c} onClick={() => setFilter(c)}>
            {t(`demoMessages.categories.${c}`)}
          </button>
        ))}
      </div>

      <div className="grid gap-4 lg:grid-cols-2">
        {shown.map((m, i) => {
          const text = t(`demoMessages.${m.id}.text`);
          const label = t(`demoMessages.${m.id}.label`);
          const foldable = isCollapsible(text);
          const open = expanded === m.id;
          const preview = foldable && !open ? `${text.split('\n').slice(0, 3).join('\n')}…` : text;
          return (
            <article
              key={m.id}
              data-testid={`demo-${m.id}`}
              className={`flex flex-col rounded-lg border bg-vanto-light-bg p-4 dark:bg-vanto-dark-surface ${copied === m.id ? 'border-vanto-success' : 'border-vanto-light-border dark:border-vanto-dark-border'}`}
            >
              <div className="flex items-center gap-2">
                <span className={`font-mono text-xs ${muted}`}>#{String(i + 1).padStart(2, '0')}</span>
                <span className={`rounded px-2 py-0.5 text-xs ${BADGE[m.category]}`}>{t(`demoMessages.categories.${m.category}`)}</span>
                <h2 className="min-w-0 flex-1 truncate text-sm font-medium">{label}</h2>
                <button
                  type="button"
                  title={t('demoMessages.copyAction')}
                  aria-label={`${t('demoMessages.copyAction')}: ${label}`}
                  onClick={() => void use(m.id, text)}
                  className="rounded-md border border-vanto-accent px-3 py-1 text-xs text-vanto-accent hover:bg-vanto-accent/10"
                >
                  {copied === m.id ? t('demoMessages.copiedToast') : t('demoMessages.copyAction')}
                </button>
              </div>
              <p className={`mt-3 line-clamp-none flex-1 text-sm whitespace-pre-wrap ${muted} ${foldable && !open ? 'max-h-[4.5rem] overflow-hidden' : ''}`}>{preview}</p>
              {foldable && (
                <button type="button" className="mt-1 self-start text-xs text-vanto-accent hover:underline" onClick={() => setExpanded(open ? null : m.id)}>
                  {open ? t('demoMessages.previewLess') : t('demoMessages.previewMore')}
                </button>
              )}
              <footer className={`mt-3 border-t border-vanto-light-border pt-2 text-xs dark:border-vanto-dark-border ${muted}`}>
                ~{number(estimatePromptTokens(text))} {t('knowledge.tokensSuffix')} · {number(text.length)} chars
              </footer>
            </article>
          );
        })}
      </div>
    </div>
  );
}
