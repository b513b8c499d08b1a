// What the dashboard and the reports know about the account, gathered in
// parallel; each source fails into its own empty value.
import type { ApiResponse } from '../../bridge/host';
import { authorizedRequest } from '../settings/authorizedRequest';
import { useSettingsStore } from '../settings/settingsStore';
import { co2Kg, datacenterAreaM2, energyKwh, getFormulas, gpuHours, waterLiters } from './greenAiFormulas';
import { getBillingHistory, type UsageEntry, type UsageHistory } from './usageHistory';

export interface PlanInfo {
  planCode: string;
  planName: string;
  employeeCount: number;
  companyName: string | null;
}

export interface EmployeeInfo {
  name: string;
  email: string;
  role: string;
  active: boolean;
}

export interface EnvironmentFigures {
  energyKwh: number;
  co2Kg: number;
  waterLiters: number;
  gpuHours: number;
  datacenterAreaM2: number;
}

export interface BillingSummary extends Partial<EnvironmentFigures> {
  customerSavingsUsd: number;
  grossSavingsUsd: number;
  customerChargeUsd: number;
  tokensUsed: number;
  tokensSaved: number;
  requestCount: number;
  savingsPct: number;
}

export interface DailyUsage {
  date: string;
  customerChargeUsd: number;
  tokensUsed: number;
  customerSavingsUsd: number;
  requestCount: number;
}

export interface DashboardBilling {
  today: BillingSummary;
  month: BillingSummary;
  total: BillingSummary;
  daily30: DailyUsage[];
  recentEntries: UsageEntry[];
}

export interface DashboardSnapshot {
  plan: PlanInfo | null;
  employees: EmployeeInfo[] | null;
  apiKeyCount: number | null;
  billing: DashboardBilling;
  environment: EnvironmentFigures;
  fetchedAtMs: number;
}

type Json = Record<string, unknown>;
const isObject = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);
const present = (v: unknown) => v !== undefined && v !== null;
function first(o: Json, keys: readonly string[]): unknown {
  for (const k of keys) if (present(o[k])) return o[k];
  return undefined;
}

async function accountGet(path: string): Promise<ApiResponse | null> {
  try {
    return await authorizedRequest(path, 'GET');
  } catch {
    return null;
  }
}

async function accountJson(path: string): Promise<Json | null> {
  const reply = await accountGet(path);
  if (!reply || reply.status !== 200) return null;
  try {
    const body: unknown = JSON.parse(reply.body);
    return isObject(body) ? body : null;
  } catch {
    return null;
  }
}

export function parsePlan(o: Json): PlanInfo {
  const code = first(o, ['plan_code', 'planCode', 'plan']);
  const name = first(o, ['plan_name', 'planName', 'plan']);
  const count = first(o, ['employee_count', 'employeeCount']);
  const employees = count === undefined ? 1 : Number(count);
  const company = first(o, ['company_name', 'companyName']);
  return {
    planCode: code === undefined ? 'free-plan' : String(code),
    planName: name === undefined ? 'Free plan' : String(name),
    // A count that is no number would show as "NaN employees".
    employeeCount: Number.isFinite(employees) ? employees : 1,
    companyName: company === undefined ? null : String(company),
  };
}

const fetchPlan = async () => {
  const body = await accountJson('/api/me/plan');
  return body ? parsePlan(body) : null;
};

async function fetchEmployees(): Promise<EmployeeInfo[] | null> {
  const body = await accountJson('/api/me/employees');
  if (!body || !Array.isArray(body.employees)) return null;
  return body.employees.filter(isObject).map((e) => ({
    name: String(first(e, ['name', 'full_name']) ?? ''),
    email: String(first(e, ['email']) ?? ''),
    role: String(first(e, ['role']) ?? 'Member'),
    active: Boolean(first(e, ['active', 'is_active']) ?? true),
  }));
}

async function fetchApiKeyCount(): Promise<number | null> {
  const summary = await accountJson('/api/me/api-keys-summary');
  if (summary) {
    const chosen = first(summary, ['count', 'total', 'active_count']);
    let count: number;
    if (chosen !== undefined) count = Number(chosen);
    else count = summary.active_count === null ? 0 : Number.NaN;
    if (Number.isFinite(count)) return count;
  }
  const keys = await accountJson('/api/me/provider-keys');
  if (!keys || !Array.isArray(keys.keys)) return null;
  let productKey = false;
  try {
    productKey = useSettingsStore.getState().vantoApiKey !== '';
  } catch {
    // The length alone.
  }
  return keys.keys.length + (productKey ? 1 : 0);
}

export function emptyBillingSummary(): BillingSummary {
  return { customerSavingsUsd: 0, grossSavingsUsd: 0, customerChargeUsd: 0, tokensUsed: 0, tokensSaved: 0, requestCount: 0, savingsPct: 0 };
}

export function toBillingSummary(history: UsageHistory | null): BillingSummary {
  if (!history) return emptyBillingSummary();
  const s = history.summary;
  const out: BillingSummary = {
    customerSavingsUsd: s.totalCustomerSavingsUsd,
    grossSavingsUsd: s.totalSavingsUsd,
    customerChargeUsd: s.totalSpentUsd,
    tokensUsed: s.totalTokensUsed,
    tokensSaved: s.totalTokensSaved,
    requestCount: s.totalRequests,
    savingsPct: s.totalSavingsPct ?? 0,
  };
  if (s.totalEnergyKwh !== undefined) out.energyKwh = s.totalEnergyKwh;
  if (s.totalCo2Kg !== undefined) out.co2Kg = s.totalCo2Kg;
  if (s.totalWaterLiters !== undefined) out.waterLiters = s.totalWaterLiters;
  if (s.totalGpuHours !== undefined) out.gpuHours = s.totalGpuHours;
  if (s.totalDatacenterAreaM2 !== undefined) out.datacenterAreaM2 = s.totalDatacenterAreaM2;
  return out;
}

const two = (n: number) => String(n).padStart(2, '0');
export const localDate = (d: Date) => `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
export const utcDate = (d: Date) => d.toISOString().slice(0, 10);
const DAY_MS = 86_400_000;

export async function fetchBillingSummaries(): Promise<DashboardBilling> {
  const now = new Date();
  const today = localDate(now);
  const monthStart = `${today.slice(0, 8)}01`;
  const [day, month, year, days30] = await Promise.all([
    getBillingHistory(today, today, 100, 'day'),
    getBillingHistory(monthStart, today, 500, 'day'),
    getBillingHistory(utcDate(new Date(now.getTime() - 365 * DAY_MS)), today, 500, 'month'),
    getBillingHistory(utcDate(new Date(now.getTime() - 30 * DAY_MS)), today, 500, 'day'),
  ]);
  return {
    today: toBillingSummary(day),
    month: toBillingSummary(month),
    total: toBillingSummary(year),
    daily30: (days30?.periods ?? []).map((p) => ({
      date: p.date,
      customerChargeUsd: p.customer_charge_usd,
      tokensUsed: p.tokens_used,
      customerSavingsUsd: p.customer_savings_usd,
      requestCount: p.request_count,
    })),
    recentEntries: (month?.entries ?? []).slice(0, 10),
  };
}

export async function computeEnvironment(tokens: number): Promise<EnvironmentFigures> {
  const f = await getFormulas();
  const energy = energyKwh(tokens, f);
  return {
    energyKwh: energy,
    co2Kg: co2Kg(tokens, f),
    waterLiters: waterLiters(tokens, f),
    gpuHours: gpuHours(tokens, f),
    datacenterAreaM2: datacenterAreaM2(energy, f),
  };
}

const ENVIRONMENT_KEYS = ['energyKwh', 'co2Kg', 'waterLiters', 'gpuHours', 'datacenterAreaM2'] as const;

export async function getDashboardSnapshot(): Promise<DashboardSnapshot> {
  const [plan, employees, apiKeyCount, billing] = await Promise.all([
    fetchPlan(),
    fetchEmployees(),
    fetchApiKeyCount(),
    fetchBillingSummaries(),
  ]);
  const total = billing.total;
  const environment = ENVIRONMENT_KEYS.some((k) => total[k] !== undefined)
    ? (Object.fromEntries(ENVIRONMENT_KEYS.map((k) => [k, total[k] ?? 0])) as unknown as EnvironmentFigures)
    : await computeEnvironment(total.tokensUsed);
  return { plan, employees, apiKeyCount, billing, environment, fetchedAtMs: Date.now() };
}
