// The user's usage history for a date range, read tolerantly; totals are
// rebuilt from the periods or entries when the server sends none.
import { authorizedRequest } from '../settings/authorizedRequest';

export interface UsageEntry {
  timestamp: string;
  provider: string;
  model: string;
  tokens_input_sent: number;
  tokens_output: number;
  tokens_input_saved: number;
  customer_charge_usd: number;
  gross_savings_usd: number;
  customer_savings_usd: number;
  quorlan_profit_usd: number;
  balance_after_usd: number;
}

export interface UsagePeriod {
  date: string;
  customer_charge_usd: number;
  gross_savings_usd: number;
  customer_savings_usd: number;
  quorlan_profit_usd: number;
  request_count: number;
  tokens_used: number;
}

export interface UsageIntegrity {
  sum_drift_usd?: number;
  sum_ok?: boolean;
  tokens_ok?: boolean;
}

export interface UsageSummary {
  totalSpentUsd: number;
  totalSavingsUsd: number;
  totalCustomerSavingsUsd: number;
  totalQuorlanProfitUsd: number;
  totalTokensSaved: number;
  totalTokensUsed: number;
  totalRequests: number;
  totalSavingsPct?: number;
  totalEnergyKwh?: number;
  totalCo2Kg?: number;
  totalWaterLiters?: number;
  totalGpuHours?: number;
  totalDatacenterAreaM2?: number;
  integrity?: UsageIntegrity;
}

export interface UsageHistory {
  entries: UsageEntry[];
  periods?: UsagePeriod[];
  summary: UsageSummary;
}

type Json = Record<string, unknown>;

const isObject = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The value of the first key that is present and not null. */
function first(o: Json, keys: readonly string[]): unknown {
  for (const k of keys) if (o[k] !== undefined && o[k] !== null) return o[k];
  return undefined;
}

const num = (o: Json, ...keys: string[]): number => {
  const v = first(o, keys);
  return typeof v === 'number' && Number.isFinite(v) ? v : 0;
};
const text = (o: Json, ...keys: string[]): string => {
  const v = first(o, keys);
  return v === undefined ? '' : String(v);
};
const optionalNum = (o: Json, ...keys: string[]): number | undefined => {
  const v = first(o, keys);
  return typeof v === 'number' && Number.isFinite(v) ? v : undefined;
};

function readEntry(o: Json): UsageEntry {
  return {
    timestamp: text(o, 'timestamp', 'ts'),
    provider: text(o, 'provider'),
    model: text(o, 'model'),
    tokens_input_sent: num(o, 'tokens_input_sent', 'tokensInputSent', 'tokens_in', 'input_tokens', 'inputTokens', 'tokens_input'),
    tokens_output: num(o, 'tokens_output', 'tokensOutput', 'tokens_out', 'output_tokens', 'outputTokens'),
    tokens_input_saved: num(o, 'tokens_input_saved', 'tokensInputSaved', 'tokens_saved', 'tokensSaved'),
    customer_charge_usd: num(o, 'customer_charge_usd'),
    gross_savings_usd: num(o, 'gross_savings_usd'),
    customer_savings_usd: num(o, 'customer_savings_usd'),
    quorlan_profit_usd: num(o, 'quorlan_profit_usd'),
    balance_after_usd: num(o, 'balance_after_usd'),
  };
}

function readPeriod(o: Json): UsagePeriod {
  return {
    date: text(o, 'date', 'period_start'),
    customer_charge_usd: num(o, 'customer_charge_usd'),
    gross_savings_usd: num(o, 'gross_savings_usd'),
    customer_savings_usd: num(o, 'customer_savings_usd'),
    quorlan_profit_usd: num(o, 'quorlan_profit_usd'),
    request_count: num(o, 'request_count'),
    tokens_used: num(o, 'tokens_used', 'tokensUsed', 'total_tokens_used'),
  };
}

function readIntegrity(v: unknown): UsageIntegrity | undefined {
  if (v === undefined || v === null || v === false) return undefined;
  const o = isObject(v) ? v : {};
  const out: UsageIntegrity = {};
  if (typeof o.sum_drift_usd === 'number') out.sum_drift_usd = o.sum_drift_usd;
  if (typeof o.sum_ok === 'boolean') out.sum_ok = o.sum_ok;
  if (typeof o.tokens_ok === 'boolean') out.tokens_ok = o.tokens_ok;
  return out;
}

const zeroSummary = (): UsageSummary => ({
  totalSpentUsd: 0,
  totalSavingsUsd: 0,
  totalCustomerSavingsUsd: 0,
  totalQuorlanProfitUsd: 0,
  totalTokensSaved: 0,
  totalTokensUsed: 0,
  totalRequests: 0,
});

const ENVIRONMENT: [keyof UsageSummary, string, string][] = [
  ['totalEnergyKwh', 'total_energy_kwh', 'totalEnergyKwh'],
  ['totalCo2Kg', 'total_co2_kg', 'totalCo2Kg'],
  ['totalWaterLiters', 'total_water_liters', 'totalWaterLiters'],
  ['totalGpuHours', 'total_gpu_hours', 'totalGpuHours'],
  ['totalDatacenterAreaM2', 'total_datacenter_area_m2', 'totalDatacenterAreaM2'],
];

function readSummary(s: Json, entryCount: number): UsageSummary {
  const summary: UsageSummary = {
    totalSpentUsd: num(s, 'total_spent_usd', 'totalSpentUsd'),
    totalSavingsUsd: num(s, 'total_savings_usd', 'totalSavingsUsd'),
    totalCustomerSavingsUsd: num(s, 'total_customer_savings_usd', 'totalCustomerSavingsUsd'),
    totalQuorlanProfitUsd: num(s, 'total_quorlan_profit_usd', 'totalQuorlanProfitUsd'),
    totalTokensSaved: num(s, 'total_tokens_saved', 'totalTokensSaved'),
    totalTokensUsed: num(s, 'total_tokens_used', 'totalTokensUsed', 'total_tokens', 'totalTokens', 'tokens_used', 'tokensUsed'),
    totalRequests: num(s, 'total_requests', 'totalRequests') || entryCount,
  };
  const pct = optionalNum(s, 'total_savings_pct', 'totalSavingsPct');
  if (pct !== undefined) summary.totalSavingsPct = pct;
  for (const [member, snake, camel] of ENVIRONMENT) {
    const v = optionalNum(s, snake, camel);
    if (v !== undefined) (summary as unknown as Record<string, number>)[member] = v;
  }
  const integrity = readIntegrity(s._integrity);
  if (integrity) summary.integrity = integrity;
  return summary;
}

function rebuildTotals(summary: UsageSummary, entries: UsageEntry[], periods: UsagePeriod[] | undefined): void {
  if (periods && periods.length > 0 && summary.totalSpentUsd === 0 && summary.totalSavingsUsd === 0) {
    summary.totalRequests = 0;
    for (const p of periods) {
      summary.totalSpentUsd += p.customer_charge_usd;
      summary.totalSavingsUsd += p.gross_savings_usd;
      summary.totalCustomerSavingsUsd += p.customer_savings_usd;
      summary.totalQuorlanProfitUsd += p.quorlan_profit_usd;
      summary.totalRequests += p.request_count;
    }
  }
  if (entries.length > 0 && summary.totalSpentUsd === 0 && summary.totalSavingsUsd === 0) {
    for (const e of entries) {
      summary.totalSpentUsd += e.customer_charge_usd;
      summary.totalSavingsUsd += e.gross_savings_usd;
      summary.totalCustomerSavingsUsd += e.customer_savings_usd;
      summary.totalQuorlanProfitUsd += e.quorlan_profit_usd;
      summary.totalTokensSaved += e.tokens_input_saved;
    }
    summary.totalRequests = entries.length;
  }
  if (summary.totalTokensUsed === 0 && entries.length > 0) {
    summary.totalTokensUsed = entries.reduce((sum, e) => sum + e.tokens_input_sent + e.tokens_output, 0);
  }
  if (summary.totalSavingsPct === undefined) {
    const d = summary.totalSavingsUsd + summary.totalSpentUsd;
    summary.totalSavingsPct = d > 0 ? Math.round((summary.totalSavingsUsd / d) * 100) : 0;
  }
}

/** Reads a usage-history reply; null when the body is no JSON or is null. */
export function parseUsageHistory(body: string): UsageHistory | null {
  const reply: unknown = JSON.parse(body);
  if (reply === null) return null;
  const r = isObject(reply) ? reply : {};
  const entries = Array.isArray(r.entries) ? r.entries.filter(isObject).map(readEntry) : [];
  const periods = Array.isArray(r.periods) ? r.periods.filter(isObject).map(readPeriod) : undefined;
  if (entries.length === 0 && (!periods || periods.length === 0)) {
    return { entries, periods, summary: zeroSummary() };
  }
  const summary = readSummary(isObject(r.summary) ? r.summary : {}, entries.length);
  rebuildTotals(summary, entries, periods);
  return { entries, periods, summary };
}

function timeZoneName(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
  } catch {
    return 'UTC';
  }
}

export async function getBillingHistory(
  from: string,
  to: string,
  limit = 100,
  period: 'day' | 'month' = 'day',
): Promise<UsageHistory | null> {
  try {
    const q = (v: string) => encodeURIComponent(v);
    const path =
      `/api/usage/history?period=${q(period)}&from=${q(from)}&to=${q(to)}` +
      `&limit=${limit}&tz=${q(timeZoneName())}`;
    const reply = await authorizedRequest(path, 'GET');
    if (!reply || reply.status !== 200) return null;
    return parseUsageHistory(reply.body);
  } catch {
    return null;
  }
}
