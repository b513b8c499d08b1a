// Pieces the report and log pages share.
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { getDashboardSnapshot, type DashboardSnapshot } from '../data/billing/dashboardSnapshot';
import { useSettingsStore } from '../data/settings/settingsStore';
import { useManualRefresh } from '../shared/display/refreshCadence';
import { useI18n } from '../shared/i18n/i18n';
import { errorMessage, type ExportState } from './exportFile';
import type { ReportPeriod } from './esrs';

export const muted = 'text-vanto-light-muted dark:text-vanto-dark-muted';
export const panel = 'rounded-xl border border-vanto-light-border bg-vanto-light-surface dark:border-vanto-dark-border dark:bg-vanto-dark-surface';
export const primaryButton =
  'inline-flex items-center gap-2 rounded-lg bg-vanto-accent px-4 py-2 text-sm font-semibold text-vanto-light-bg hover:opacity-90 disabled:cursor-not-allowed disabled:opacity-50';
export const tableClass = 'w-full border-collapse text-sm';
export const headCell = `border-b border-vanto-light-border px-3 py-2 text-left text-xs font-semibold uppercase tracking-wide dark:border-vanto-dark-border ${muted}`;
export const bodyCell = 'border-b border-vanto-light-border/60 px-3 py-2 align-top dark:border-vanto-dark-border/60';

export function ReportPage(props: { title: string; intro?: string; children: ReactNode }) {
  return (
    <main className="mx-auto flex max-w-5xl flex-col gap-6 p-6">
      <header>
        <h1 className="text-2xl font-semibold tracking-tight">{props.title}</h1>
        {props.intro && <p className={`mt-1 text-sm ${muted}`}>{props.intro}</p>}
      </header>
      {props.children}
    </main>
  );
}

export function Spinner({ label }: { label?: string }) {
  return (
    <span role="status" className="inline-flex items-center gap-2">
      <span aria-hidden className="h-4 w-4 animate-spin rounded-full border-2 border-vanto-accent border-t-transparent" />
      {label && <span>{label}</span>}
    </span>
  );
}

export function ErrorLine({ text }: { text: string }) {
  return <p role="alert" className="text-sm text-vanto-danger">{text}</p>;
}

export function ExportButton(props: { label: string; runningLabel?: string; running: boolean; disabled?: boolean; onClick: () => void }) {
  return (
    <button type="button" className={primaryButton} disabled={props.running || props.disabled} onClick={props.onClick}>
      {props.running && props.runningLabel ? <Spinner label={props.runningLabel} /> : props.label}
    </button>
  );
}

/** The generate button of a PDF report with its success or failure line. */
export function PdfExport(props: { state: ExportState; disabled: boolean; onClick: () => void }) {
  const { t } = useI18n();
  return (
    <ExportButton
      label={t('reports.klima.generatePdf')}
      runningLabel={t('reports.klima.generating')}
      running={props.state.running}
      disabled={props.disabled}
      onClick={props.onClick}
    />
  );
}

/** The success line with the path, or the failure. */
export function ExportStatus({ state, savedLabel }: { state: ExportState; savedLabel?: string }) {
  if (state.error) return <ErrorLine text={state.error} />;
  if (state.savedPath && savedLabel) {
    return (
      <p role="status" className="text-sm text-vanto-success">
        {savedLabel}: <span className="font-mono break-all">{state.savedPath}</span>
      </p>
    );
  }
  return null;
}

export const PERIODS: readonly ReportPeriod[] = ['month', 'year', 'total'];

export function PeriodSelect(props: { label: string; value: ReportPeriod; onChange: (p: ReportPeriod) => void; labels: Record<ReportPeriod, string> }) {
  return (
    <label className="flex items-center gap-2 text-sm">
      <span className={muted}>{props.label}</span>
      <span className="relative">
        {/* The native look ignores the dark theme's colours. */}
        <select
          value={props.value}
          onChange={(e) => props.onChange(e.target.value as ReportPeriod)}
          className="cursor-pointer appearance-none rounded-lg border border-vanto-light-border bg-vanto-light-bg py-2 pr-8 pl-3 text-sm text-vanto-light-text dark:border-vanto-dark-border dark:bg-vanto-dark-bg dark:text-vanto-dark-text"
        >
          {PERIODS.map((p) => <option key={p} value={p}>{props.labels[p]}</option>)}
        </select>
        <span aria-hidden className={`pointer-events-none absolute top-1/2 right-3 -translate-y-1/2 text-xs ${muted}`}>▾</span>
      </span>
    </label>
  );
}

export function FigureCard(props: { label: string; value: string; tone?: 'success' }) {
  return (
    <div className={`${panel} p-4`}>
      <div className={`text-xs ${muted}`}>{props.label}</div>
      <div className={`mt-1 text-xl font-semibold tabular-nums ${props.tone === 'success' ? 'text-vanto-success' : ''}`}>{props.value}</div>
    </div>
  );
}

export function SectionTitle({ children }: { children: ReactNode }) {
  return <h2 className="mb-3 text-sm font-semibold uppercase tracking-wide text-vanto-accent">{children}</h2>;
}

/** The dashboard snapshot, loaded on mount and on every manual refresh. */
export function useSnapshot(): { snapshot: DashboardSnapshot | null; error: string | null } {
  const [snapshot, setSnapshot] = useState<DashboardSnapshot | null>(null);
  const [error, setError] = useState<string | null>(null);
  const load = useCallback(() => {
    getDashboardSnapshot().then(
      (s) => {
        setSnapshot(s);
        setError(null);
      },
      (e: unknown) => setError(errorMessage(e)),
    );
  }, []);
  useEffect(load, [load]);
  useManualRefresh(load);
  return { snapshot, error };
}

/** A local read made once per visit. */
export function useLocalRead<T>(read: () => Promise<T>): { data: T | null; error: string | null } {
  const [state, setState] = useState<{ data: T | null; error: string | null }>({ data: null, error: null });
  useEffect(() => {
    let live = true;
    read().then(
      (data) => live && setState({ data, error: null }),
      (e: unknown) => live && setState({ data: null, error: errorMessage(e) }),
    );
    return () => {
      live = false;
    };
  }, [read]);
  return state;
}

export function useReportUser() {
  const userName = useSettingsStore((s) => s.userName);
  const userEmail = useSettingsStore((s) => s.userEmail);
  return { userName, userEmail };
}
