import { useState } from 'react';
import type { RecallSource } from '../../../data/chatRecords';
import { fill, useI18n } from '../../../shared/i18n/i18n';

interface Props {
  count: number;
  keywords?: string[];
  sources?: RecallSource[];
}

function recallDate(ts: string | undefined, language: string): string | null {
  if (!ts) return null;
  const date = new Date(ts);
  if (Number.isNaN(date.getTime())) return null;
  return date.toLocaleDateString(language === 'nb' ? 'nb-NO' : 'en-US', { day: 'numeric', month: 'short', year: 'numeric' });
}

export function RecallPopover({ count, keywords = [], sources = [] }: Props) {
  const { t, language } = useI18n();
  const [open, setOpen] = useState(false);
  if (!(count > 0)) return null;
  const shown = sources.filter((s) => typeof s?.snippet === 'string' && s.snippet !== '');
  return (
    <div className="relative text-xs">
      <button
        type="button"
        className="rounded-full bg-vanto-accent/15 px-2 py-0.5 text-vanto-accent"
        title={t('chat.recallClickHint')}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        🧠 {t('chat.recallLabel')} {count} {t(count === 1 ? 'chat.recallMemory' : 'chat.recallMemories')}
      </button>
      {open && (
        <div
          role="dialog"
          className="absolute bottom-full left-0 z-20 mb-1 max-h-80 w-80 overflow-auto rounded-md border border-vanto-light-border bg-vanto-light-bg p-2 shadow-lg dark:border-vanto-dark-border dark:bg-vanto-dark-bg"
        >
          <div className="mb-1 flex justify-end">
            <button type="button" className="text-vanto-light-muted dark:text-vanto-dark-muted" onClick={() => setOpen(false)}>
              {t('common.close')}
            </button>
          </div>
          {shown.length > 0 ? (
            <>
              <div className="mb-1 font-semibold">{t('chat.recallSourcesTitle')}</div>
              <ol className="space-y-2">
                {shown.map((s, i) => (
                  <li key={i}>
                    <div className="text-vanto-light-muted dark:text-vanto-dark-muted">
                      #{i + 1}
                      {typeof s.turnNumber === 'number' && Number.isFinite(s.turnNumber) && (
                        <> {fill(t('chat.recallTurnLabel'), '{n}', String(s.turnNumber))}</>
                      )}
                      {typeof s.score === 'number' && Number.isFinite(s.score) && (
                        <> · {Math.round(s.score * 100)}{t('chat.recallScoreLabel')}</>
                      )}
                      {recallDate(s.ts, language) && <> · {recallDate(s.ts, language)}</>}
                    </div>
                    <p className="whitespace-pre-wrap">{s.snippet}</p>
                  </li>
                ))}
              </ol>
              {count > shown.length && (
                <p className="mt-2 italic text-vanto-light-muted dark:text-vanto-dark-muted">
                  {fill(fill(t('chat.recallMissingSnippets'), '{missing}', String(count - shown.length)), '{total}', String(count))}
                </p>
              )}
            </>
          ) : keywords.length > 0 ? (
            <>
              <div>{t('chat.recallMatchedOn')}</div>
              <div className="my-1 flex flex-wrap gap-1">
                {keywords.map((k, i) => (
                  <span key={i} className="rounded bg-vanto-accent/15 px-1.5 text-vanto-accent">
                    {k}
                  </span>
                ))}
              </div>
              <p>{t('chat.recallExternalSource')}</p>
            </>
          ) : (
            <p>{t('chat.recallNoKeywords')}</p>
          )}
        </div>
      )}
    </div>
  );
}
