// Numbers written in the interface's own locale, and the small rules of the
// dashboard pages that are worth testing on their own.
import type { PlanInfo } from '../data/billing/dashboardSnapshot';
import type { UsageEntry } from '../data/billing/usageHistory';

export const numberLocale = (language: string) => (language === 'nb' ? 'nb-NO' : 'en-US');

export function formatInt(value: number, locale: string): string {
  return new Intl.NumberFormat(locale, { maximumFractionDigits: 0 }).format(Math.round(value));
}

export function formatFixed(value: number, digits: number, locale: string): string {
  return new Intl.NumberFormat(locale, { minimumFractionDigits: digits, maximumFractionDigits: digits }).format(value);
}

/** The dashboard's subtitle pieces after the user's name. */
export function planLine(
  userName: string,
  plan: PlanInfo | null,
  t: (key: string) => string,
): string {
  const count = plan && Number.isFinite(plan.employeeCount) ? plan.employeeCount : 1;
  const parts: string[] = [];
  if (userName) parts.push(userName);
  if (plan?.companyName) parts.push(`— ${plan.companyName}`);
  parts.push(`· ${plan?.planCode || 'free-plan'}`);
  parts.push(`· ${count} ${t(count === 1 ? 'dashboard.employeeOne' : 'dashboard.employeeMany')}`);
  return parts.join(' ');
}

const two = (n: number) => String(n).padStart(2, '0');

/** "dd.MM HH:mm" in local time; the raw text when it is no time. */
export function transactionTime(timestamp: string): string {
  const d = new Date(timestamp);
  if (Number.isNaN(d.getTime())) return timestamp;
  return `${two(d.getDate())}.${two(d.getMonth() + 1)} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

export function transactionTokens(e: UsageEntry): number {
  return e.tokens_input_sent + e.tokens_output;
}

export function compressionPct(e: UsageEntry): number {
  const whole = e.tokens_input_sent + e.tokens_input_saved;
  return whole > 0 ? Math.round((e.tokens_input_saved / whole) * 100) : 0;
}

/** Percent of the credit-balance gauge that is filled. */
export function gaugeFill(balance: number): number {
  const scale = balance > 100 ? 1000 : balance > 10 ? 100 : 10;
  return Math.min(100, Math.max(0, (balance / scale) * 100));
}

export type PageTone = 'danger' | 'warning' | 'success';

/** The credit-balance page's tone: a negative balance is danger too. */
export function creditPageTone(balance: number, critical: number | null, warn: number | null): PageTone {
  if (balance < 0) return 'danger';
  if (critical !== null && balance < critical) return 'danger';
  if (critical !== null && warn !== null && balance >= critical && balance < warn) return 'warning';
  return 'success';
}

export const TONE_TEXT: Record<PageTone, string> = {
  danger: 'text-vanto-danger',
  warning: 'text-vanto-warning',
  success: 'text-vanto-success',
};
export const TONE_BG: Record<PageTone, string> = {
  danger: 'bg-vanto-danger',
  warning: 'bg-vanto-warning',
  success: 'bg-vanto-success',
};

/** The NOK or USD line under the balance, when there is one. */
export function balanceSubLine(balanceUsd: number, currency: string, language: string, usdToNok: number): string | undefined {
  const fixed = (v: number) => v.toFixed(Math.abs(v) >= 1 ? 4 : 6);
  if (currency === 'USD') return language === 'nb' ? `${fixed(balanceUsd * usdToNok)} NOK` : undefined;
  return `${fixed(balanceUsd)} USD`;
}

export const utcDay = (ms: number) => new Date(ms).toISOString().slice(0, 10);
export const DAY_MS = 86_400_000;
