import { useI18n } from '../shared/i18n/i18n';
import { ShieldCheckIcon, SparklesIcon } from './icons';

export function HonestSplitExplainer({
  variant = 'full',
  className = '',
}: {
  variant?: 'full' | 'compact' | 'inline';
  className?: string;
}) {
  const { t } = useI18n();
  const muted = 'text-vanto-light-muted dark:text-vanto-dark-muted';

  if (variant === 'inline') {
    return (
      <p className={`flex items-center gap-2 text-sm ${className}`}>
        <ShieldCheckIcon className="h-4 w-4 text-vanto-success" />
        <span>
          <strong>{t('honestSplit.heading')}.</strong> {t('honestSplit.body')}
        </span>
      </p>
    );
  }

  if (variant === 'compact') {
    return (
      <div className={`rounded-xl border border-vanto-success/30 bg-vanto-success/10 p-4 text-sm ${className}`}>
        <div className="flex items-baseline justify-between gap-2">
          <h3 className="font-semibold">{t('honestSplit.heading')}</h3>
          <span className={`italic ${muted}`}>{t('honestSplit.tagline')}</span>
        </div>
        <p className="mt-2">{t('honestSplit.body')}</p>
        <p className="mt-2 font-semibold">
          {t('honestSplit.promise1')} · {t('honestSplit.promise2')}
        </p>
        <p className={`mt-2 italic ${muted}`}>{t('honestSplit.firstTurnNote')}</p>
      </div>
    );
  }

  return (
    <div
      className={`rounded-2xl border border-vanto-success/30 bg-gradient-to-br from-vanto-success/15 to-vanto-accent/15 p-6 ${className}`}
    >
      <h3 className="flex items-center gap-2 text-lg font-semibold">
        <ShieldCheckIcon className="h-5 w-5 text-vanto-success" />
        {t('honestSplit.heading')}
      </h3>
      <p className={`mt-1 italic ${muted}`}>{t('honestSplit.tagline')}</p>
      <p className="mt-3">{t('honestSplit.body')}</p>
      <div className="mt-3 flex flex-wrap gap-2">
        {[t('honestSplit.promise1'), t('honestSplit.promise2')].map((promise) => (
          <span key={promise} className="flex items-center gap-2 rounded-full bg-vanto-success/15 px-3 py-1 text-sm font-semibold">
            <span className="h-1.5 w-1.5 rounded-full bg-vanto-success" />
            {promise}
          </span>
        ))}
      </div>
      <p className={`mt-3 text-sm italic ${muted}`}>{t('honestSplit.firstTurnNote')}</p>
      <div className="mt-4 rounded-lg border border-vanto-light-border p-3 dark:border-vanto-dark-border">
        <p className="flex items-center gap-2 text-xs font-semibold tracking-wide uppercase">
          <SparklesIcon className="h-3.5 w-3.5 text-vanto-accent" />
          {t('honestSplit.exampleTitle')}
        </p>
        <p className="mt-1 text-sm">{t('honestSplit.exampleBody')}</p>
      </div>
    </div>
  );
}
