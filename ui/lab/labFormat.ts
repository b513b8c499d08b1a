// Pure formatting for the lab page: model rows, chart rows, metric values, the export record.
import type { ModelEntry } from '../models/lib/modelEntries';
import type { LabRunOutcome, LabTestChartPoint } from './contract';
import { pad } from './helpers';

export function formatPrice(price: number | null | undefined): string {
  if (!price) return '—';
  if (price >= 0.01) return `$${price.toFixed(4)}`;
  if (price >= 0.001) return `$${price.toFixed(5)}`;
  return `$${price.toFixed(6)}`;
}

const cut = (text: string, width: number) => pad(text.slice(0, width), width);

export const MODEL_HEADER_ROW = `${pad('PROVIDER', 11)}  ${pad('MODEL', 30)}  ${pad('INPUT/1K', 9, true)}  ${pad('OUTPUT/1K', 9, true)}`;

export function modelRow(m: ModelEntry): string {
  return `${cut(m.provider, 11)}  ${cut(m.name || m.id, 30)}  ${pad(formatPrice(m.inputPricePer1k), 9, true)}  ${pad(
    formatPrice(m.outputPricePer1k),
    9,
    true,
  )}`;
}

export function sortOverrideModels(models: ModelEntry[]): ModelEntry[] {
  return [...models].sort(
    (a, b) => a.provider.localeCompare(b.provider) || (a.name || a.id).localeCompare(b.name || b.id),
  );
}

const FIXED_COLOURS: Record<string, string> = { original: '#f85149', compressed: '#3fb950', recall: '#00b4d8' };
const CYCLE = ['#00b4d8', '#3fb950', '#d29922', '#f85149'];

export function seriesColour(series: string, index: number): string {
  return FIXED_COLOURS[series] ?? CYCLE[index % 4]!;
}

/** One row per x value, ascending, with one member per series; the series in order of first appearance. */
export function chartRows(points: LabTestChartPoint[]): { rows: Record<string, number>[]; series: string[] } {
  const series: string[] = [];
  const byX = new Map<number, Record<string, number>>();
  for (const p of points) {
    if (!series.includes(p.series)) series.push(p.series);
    let row = byX.get(p.x);
    if (!row) byX.set(p.x, (row = { x: p.x }));
    row[p.series] = p.y;
  }
  return { rows: [...byX.values()].sort((a, b) => a.x! - b.x!), series };
}

export function formatMetricValue(value: number, language: string): string {
  return Number.isInteger(value) ? value.toLocaleString(language === 'nb' ? 'nb-NO' : 'en-US') : value.toFixed(6);
}

export const exportFileName = (testId: string, epochMs: number) => `lab-${testId}-${epochMs}.json`;

export function exportRecord(testId: string, testName: string, result: LabRunOutcome, now: Date): string {
  return JSON.stringify(
    {
      testId,
      testName,
      runAt: now.toISOString(),
      ok: result.ok,
      verdict: result.verdict,
      durationMs: result.durationMs,
      metrics: result.metrics ?? [],
      chart: result.chart ?? [],
      output: result.output,
    },
    null,
    2,
  );
}
