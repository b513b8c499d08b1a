// The small building blocks of the dashboard pages.
import type { ReactNode } from 'react';
import { ArrowDownIcon, ArrowUpIcon } from './icons';

export const muted = 'text-vanto-light-muted dark:text-vanto-dark-muted';
export const panel =
  'rounded-xl border border-vanto-light-border bg-vanto-light-surface p-4 dark:border-vanto-dark-border dark:bg-vanto-dark-surface';
export const primaryButton =
  'rounded-lg bg-vanto-accent px-3 py-1.5 text-sm font-semibold text-vanto-dark-bg hover:bg-vanto-accent/85 disabled:opacity-50';
export const secondaryButton =
  'rounded-lg border border-vanto-light-border px-3 py-1.5 text-sm hover:bg-vanto-light-surface dark:border-vanto-dark-border dark:hover:bg-vanto-dark-surface disabled:opacity-50';

export function Section({ title, children, className = '' }: { title: string; children: ReactNode; className?: string }) {
  return (
    <section className={`mt-6 ${className}`}>
      <h2 className="mb-3 text-lg font-semibold">{title}</h2>
      {children}
    </section>
  );
}

export function StatCard({ label, value, sub, footnote }: { label: string; value: string; sub?: string; footnote?: string }) {
  return (
    <div className={panel}>
      <p className={`text-xs font-semibold uppercase tracking-wide ${muted}`}>{label}</p>
      <p className="mt-1 wrap-anywhere text-2xl font-bold text-vanto-accent">{value}</p>
      {sub && <p className={`mt-1 font-mono text-xs ${muted}`}>{sub}</p>}
      {footnote && <p className={`mt-1 text-xs ${muted}`}>{footnote}</p>}
    </div>
  );
}

const COLOUR_TEXT = {
  success: 'text-vanto-success',
  accent: 'text-vanto-accent',
  warning: 'text-vanto-warning',
  neutral: '',
} as const;
export type CardColour = keyof typeof COLOUR_TEXT;

export function TrendCard({
  label,
  value,
  sub,
  trendPct,
  colour = 'success',
}: {
  label: string;
  value: string;
  sub?: string;
  trendPct?: number;
  colour?: CardColour;
}) {
  const up = (trendPct ?? 0) >= 0;
  return (
    <div className={panel}>
      <div className="flex items-baseline gap-2">
        <p className={`wrap-anywhere text-xl font-bold ${COLOUR_TEXT[colour]}`}>{value}</p>
        {trendPct !== undefined && trendPct !== 0 && (
          <span className={`flex items-center text-xs font-semibold ${up ? 'text-vanto-success' : 'text-vanto-danger'}`}>
            {up ? <ArrowUpIcon className="h-3 w-3" /> : <ArrowDownIcon className="h-3 w-3" />}
            {Math.abs(trendPct).toFixed(0)}%
          </span>
        )}
      </div>
      <p className="mt-1 text-sm">{label}</p>
      {sub && <p className={`text-xs ${muted}`}>{sub}</p>}
    </div>
  );
}

export const TILE_COLOURS = {
  emerald: 'text-[#10b981]',
  sky: 'text-[#0ea5e9]',
  cyan: 'text-[#06b6d4]',
  violet: 'text-[#8b5cf6]',
  rose: 'text-[#f43f5e]',
} as const;

export function EnvironmentTile({
  icon,
  value,
  unit,
  label,
  colour,
}: {
  icon: ReactNode;
  value: string;
  unit: string;
  label: string;
  colour: keyof typeof TILE_COLOURS;
}) {
  return (
    <div className={`${panel} flex flex-col gap-1`}>
      <span className={TILE_COLOURS[colour]}>{icon}</span>
      <p className="text-xl font-bold">
        {value} <span className={`text-sm font-normal ${muted}`}>{unit}</span>
      </p>
      <p className={`text-xs ${muted}`}>{label}</p>
    </div>
  );
}

export function CostBar({
  label,
  value,
  max,
  suffix,
  gradient,
  savingsPct,
  format,
}: {
  label: string;
  value: number;
  max: number;
  suffix: string;
  gradient: 'red' | 'green';
  savingsPct?: number;
  format: (usd: number) => string;
}) {
  const width = Math.max(2, (value / max) * 100);
  const fill = gradient === 'red' ? 'from-[#f87171] to-vanto-danger' : 'from-[#34d399] to-vanto-success';
  return (
    <div>
      <p className="mb-1 text-sm">{label}</p>
      <div className="flex items-center gap-2">
        <div className="min-w-0 flex-1">
          <div className={`h-3 rounded-full bg-gradient-to-r ${fill}`} style={{ width: `${Math.min(100, width)}%` }} />
        </div>
        <span className="w-40 shrink-0 text-right font-mono text-xs">
          {format(value)}/{suffix}
        </span>
        {savingsPct !== undefined && savingsPct > 0 && (
          <span className="text-sm font-semibold text-vanto-success">−{savingsPct.toFixed(0)}%</span>
        )}
      </div>
    </div>
  );
}

export function Notice({ tone, children }: { tone: 'warning' | 'danger'; children: ReactNode }) {
  const cls = tone === 'danger' ? 'border-vanto-danger/50 bg-vanto-danger/10' : 'border-vanto-warning/50 bg-vanto-warning/10';
  return (
    <div role="alert" className={`mt-3 rounded-lg border px-3 py-2 text-sm ${cls}`}>
      {children}
    </div>
  );
}
