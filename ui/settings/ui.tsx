// The few building blocks every settings page shares.
import type { ReactNode } from 'react';
import { useI18n } from '../shared/i18n/i18n';
import { RefreshIcon, Spinner } from './icons';
import { languageToCulture } from '../data/sync/accountRecord';
import { useDisplayPrefs } from '../shared/display/displayPrefs';

export const cardClass =
  'rounded-xl border border-vanto-light-border bg-vanto-light-bg p-4 dark:border-vanto-dark-border dark:bg-vanto-dark-surface';
export const mutedClass = 'text-vanto-light-muted dark:text-vanto-dark-muted';
export const buttonClass =
  'inline-flex items-center gap-1.5 rounded-lg border border-vanto-light-border px-3 py-1.5 text-sm hover:bg-vanto-light-surface disabled:cursor-not-allowed disabled:opacity-50 dark:border-vanto-dark-border dark:hover:bg-vanto-dark-bg';
export const primaryButtonClass =
  'inline-flex items-center gap-1.5 rounded-lg bg-vanto-accent px-3 py-1.5 text-sm font-medium text-vanto-dark-bg hover:bg-vanto-accent2 hover:text-vanto-light-bg disabled:cursor-not-allowed disabled:opacity-50';
export const dangerButtonClass =
  'inline-flex items-center gap-1.5 rounded-lg border border-vanto-danger px-3 py-1.5 text-sm text-vanto-danger hover:bg-vanto-danger/10 disabled:cursor-not-allowed disabled:opacity-50';
export const inputClass =
  'w-full rounded-lg border border-vanto-light-border bg-vanto-light-bg px-3 py-1.5 text-sm outline-none focus:border-vanto-accent dark:border-vanto-dark-border dark:bg-vanto-dark-bg';
export const tableClass = 'w-full text-left text-sm';
export const headCellClass = `px-3 py-2 text-xs font-medium uppercase tracking-wide ${mutedClass}`;

export function Card({ title, icon, children, className = '' }: { title?: ReactNode; icon?: ReactNode; children: ReactNode; className?: string }) {
  return (
    <section className={`${cardClass} ${className}`}>
      {title !== undefined && (
        <h2 className="mb-3 flex items-center gap-2 text-base font-semibold">
          {icon}
          {title}
        </h2>
      )}
      {children}
    </section>
  );
}

export function Notice({ tone, children }: { tone: 'danger' | 'warning' | 'success' | 'accent'; children: ReactNode }) {
  const tones = {
    danger: 'border-vanto-danger/40 bg-vanto-danger/10 text-vanto-danger',
    warning: 'border-vanto-warning/40 bg-vanto-warning/10 text-vanto-warning',
    success: 'border-vanto-success/40 bg-vanto-success/10 text-vanto-success',
    accent: 'border-vanto-accent/40 bg-vanto-accent/10',
  } as const;
  return <div role={tone === 'danger' ? 'alert' : 'status'} className={`flex items-start gap-2 rounded-lg border px-3 py-2 text-sm ${tones[tone]}`}>{children}</div>;
}

export function Pill({ tone, children }: { tone: 'neutral' | 'accent' | 'warning' | 'success' | 'danger'; children: ReactNode }) {
  const tones = {
    neutral: 'bg-vanto-light-surface text-vanto-light-muted dark:bg-vanto-dark-bg dark:text-vanto-dark-muted',
    accent: 'bg-vanto-accent/15 text-vanto-accent',
    warning: 'bg-vanto-warning/15 text-vanto-warning',
    success: 'bg-vanto-success/15 text-vanto-success',
    danger: 'bg-vanto-danger/15 text-vanto-danger',
  } as const;
  return <span className={`inline-flex items-center gap-1 rounded-full px-2 py-0.5 text-xs font-medium ${tones[tone]}`}>{children}</span>;
}

/** The interface language's formats for dates and numbers. */
export const displayLocale = (): string => languageToCulture(useDisplayPrefs.getState().language);

/** Local date and time, or the dash for a missing or broken time. */
export function localDateTime(iso: string | null | undefined, dateOnly = false): string {
  if (!iso) return '—';
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return '—';
  return dateOnly ? d.toLocaleDateString(displayLocale()) : d.toLocaleString(displayLocale());
}

/** A page still loading: the spinner alone, its title only for screen readers. */
export function PageLoader({ title }: { title: string }) {
  return (
    <main className="flex h-full items-center justify-center" aria-busy="true">
      <h1 className="sr-only">{title}</h1>
      <Spinner className="h-6 w-6 text-vanto-accent" />
    </main>
  );
}

/** A page's heading and subtitle with its refresh button at the right. */
export function PageHeader({ title, subtitle, refreshing = false, onRefresh }: { title: string; subtitle: string; refreshing?: boolean; onRefresh: () => void }) {
  const { t } = useI18n();
  return (
    <header className="flex items-start justify-between gap-3">
      <div>
        <h1 className="text-2xl font-semibold">{title}</h1>
        <p className={`text-sm ${mutedClass}`}>{subtitle}</p>
      </div>
      <button type="button" className={buttonClass} title={t('common.refresh')} aria-label={t('common.refresh')} onClick={onRefresh}>
        <RefreshIcon className={`h-4 w-4 ${refreshing ? 'animate-spin' : ''}`} />
      </button>
    </header>
  );
}
