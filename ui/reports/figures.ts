// What the report pages and their PDFs show, shared without the PDF writer.
import type { DailyUsage, EnvironmentFigures } from '../data/billing/dashboardSnapshot';

export interface ClimateFigures {
  periodLabel: string;
  tokensUsed: number;
  requestCount: number;
  environment: EnvironmentFigures;
}

/** The five environment rows: label key, value and its base unit. */
export const ENVIRONMENT_ROWS: readonly [key: string, field: keyof EnvironmentFigures, unit: string][] = [
  ['reports.klima.energy', 'energyKwh', 'kWh'],
  ['reports.klima.co2', 'co2Kg', 'kg'],
  ['reports.klima.water', 'waterLiters', 'L'],
  ['reports.klima.gpu', 'gpuHours', 'h'],
  ['reports.klima.area', 'datacenterAreaM2', 'm²'],
];

export interface UsageFigures {
  periodLabel: string;
  requests: number;
  tokens: number;
  spentUsd: number;
  savingsUsd: number;
  savingsPct: number;
  rows: DailyUsage[];
}

export const perRequest = (amount: number, requests: number) => (requests > 0 ? amount / requests : 0);

export const MODEL_HEADS = [
  'reports.models.modelHeader',
  'reports.models.providerHeader',
  'reports.models.requestCountHeader',
  'reports.models.tokensHeader',
  'reports.models.costHeader',
  'reports.models.savingsHeader',
  'reports.models.sharePctHeader',
];
