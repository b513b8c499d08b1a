import { useEffect, useState } from 'react';
import { useI18n } from '../../../shared/i18n/i18n';

/** Seconds waited, shown from 5 s on: "12s", then "1:05". */
export function elapsedLabel(seconds: number): string {
  if (seconds < 5) return '';
  if (seconds < 60) return `${seconds}s`;
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

export function TypingIndicator() {
  const { t } = useI18n();
  const [seconds, setSeconds] = useState(0);
  useEffect(() => {
    const started = Date.now();
    const timer = setInterval(() => setSeconds(Math.floor((Date.now() - started) / 1000)), 1000);
    return () => clearInterval(timer);
  }, []);
  return (
    <div role="status" aria-label={t('titleBar.generatingResponse')} className="flex items-center gap-1 py-1">
      {[0, 150, 300].map((delay) => (
        <span
          key={delay}
          aria-hidden="true"
          className="h-2 w-2 animate-pulse rounded-full bg-vanto-accent"
          style={{ animationDelay: `${delay}ms` }}
        />
      ))}
      {seconds >= 5 && (
        <span className="ml-2 text-xs text-vanto-light-muted dark:text-vanto-dark-muted">{elapsedLabel(seconds)}</span>
      )}
    </div>
  );
}
