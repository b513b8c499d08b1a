// The commercial terms of the account site as one record, cached for an hour
// per window; the built-in terms stand in whenever the site cannot be asked.
import { useEffect, useState } from 'react';
import { sendHttpRequest } from '../../bridge/host';
import { getAccessToken } from '../auth/accessToken';
import { siteOrigin } from '../settings/siteLinks';

export type CustomerType = 'api' | 'credit';
export type BalanceTone = 'danger' | 'warning' | 'success';

export interface BillingSettings {
  quorlanMarginPct: number;
  savingsShareQuorlan: number;
  savingsShareCustomer: number;
  minBalanceForRequest: number;
  customerType: CustomerType;
  signupBonusCreditUsd: number;
  signupBonusApiUsd: number;
  creditBonusMaxPerCallUsd: number;
  minCreditPurchaseUsd: number;
  autotopupTriggerUsd: number;
  autotopupAmountUsd: number;
  newAccountAgeDays: number;
  newAccountSuspendUsd: number;
  newAccountSuspendDays: number;
  estAccountSuspendUsd: number;
  estAccountSuspendDays: number;
  estAccountCollectUsd: number;
  estAccountCollectDays: number;
  auditLogRetentionYears: number;
  lowBalanceCriticalUsd: number | null;
  lowBalanceWarnUsd: number | null;
  /** When the record was parsed; 0 marks the built-in terms. */
  fetchedAt: number;
}

type NumberField = Exclude<keyof BillingSettings, 'customerType' | 'fetchedAt'>;

// Each number with its reply key; the PascalCase key is read second.
const NUMBER_KEYS: Record<NumberField, string> = {
  quorlanMarginPct: 'quorlan_margin_pct',
  savingsShareQuorlan: 'savings_share_quorlan',
  savingsShareCustomer: 'savings_share_customer',
  minBalanceForRequest: 'min_balance_for_request',
  signupBonusCreditUsd: 'signup_bonus_credit_usd',
  signupBonusApiUsd: 'signup_bonus_api_usd',
  creditBonusMaxPerCallUsd: 'credit_bonus_max_per_call_usd',
  minCreditPurchaseUsd: 'min_credit_purchase_usd',
  autotopupTriggerUsd: 'autotopup_trigger_usd',
  autotopupAmountUsd: 'autotopup_amount_usd',
  newAccountAgeDays: 'new_account_age_days',
  newAccountSuspendUsd: 'new_account_suspend_usd',
  newAccountSuspendDays: 'new_account_suspend_days',
  estAccountSuspendUsd: 'est_account_suspend_usd',
  estAccountSuspendDays: 'est_account_suspend_days',
  estAccountCollectUsd: 'est_account_collect_usd',
  estAccountCollectDays: 'est_account_collect_days',
  auditLogRetentionYears: 'audit_log_retention_years',
  lowBalanceCriticalUsd: 'balance_critical_threshold_usd',
  lowBalanceWarnUsd: 'balance_warn_threshold_usd',
};

const pascal = (snake: string) => snake.replace(/(^|_)([a-z0-9])/g, (_m, _s, c: string) => c.toUpperCase());

export const CACHE_LIFETIME_MS = 3_600_000;

/** The levels of the server's low-balance verdict, by rank. */
export const BALANCE_LEVEL_ORDER: Record<string, number> = { ok: 0, warn: 1, critical: 2, empty: 3 };

export function defaultBillingSettings(): BillingSettings {
  return {
    quorlanMarginPct: 0,
    savingsShareQuorlan: 0.4,
    savingsShareCustomer: 0.6,
    minBalanceForRequest: 0.01,
    customerType: 'credit',
    signupBonusCreditUsd: 1,
    signupBonusApiUsd: 10,
    creditBonusMaxPerCallUsd: 0.25,
    minCreditPurchaseUsd: 5,
    autotopupTriggerUsd: 5,
    autotopupAmountUsd: 15,
    newAccountAgeDays: 30,
    newAccountSuspendUsd: 10,
    newAccountSuspendDays: 14,
    estAccountSuspendUsd: 50,
    estAccountSuspendDays: 30,
    estAccountCollectUsd: 100,
    estAccountCollectDays: 60,
    auditLogRetentionYears: 5,
    lowBalanceCriticalUsd: null,
    lowBalanceWarnUsd: null,
    fetchedAt: 0,
  };
}

const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export function pickCustomerType(reply: Record<string, unknown>, fallback: CustomerType): CustomerType {
  const value = reply.customer_type ?? reply.CustomerType;
  if (value === 'api' || value === 'credit') return value;
  if (value === undefined || value === null || value === '') return fallback;
  console.warn(`[billingSettings] pickCustomerType: unknown customer_type "${String(value)}", falling back to "${fallback}"`);
  return fallback;
}

function parseBillingSettings(reply: Record<string, unknown>): BillingSettings {
  const settings = defaultBillingSettings();
  for (const [field, snake] of Object.entries(NUMBER_KEYS) as [NumberField, string][]) {
    const snakeValue = reply[snake];
    const pascalValue = reply[pascal(snake)];
    if (isNumber(snakeValue)) settings[field] = snakeValue;
    else if (isNumber(pascalValue)) settings[field] = pascalValue;
  }
  settings.customerType = pickCustomerType(reply, 'credit');
  settings.fetchedAt = Date.now();
  return settings;
}

export async function fetchBillingSettingsFrom(url: string, token: string): Promise<BillingSettings | null> {
  try {
    const reply = await sendHttpRequest({
      url,
      method: 'GET',
      headers: { Authorization: `Bearer ${token}`, Accept: 'application/json' },
      body: null,
    });
    if (reply.status !== 200) return null;
    const parsed: unknown = JSON.parse(reply.body);
    if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return null;
    return parseBillingSettings(parsed as Record<string, unknown>);
  } catch {
    return null;
  }
}

const SETTINGS_PATHS = ['/api/me/billing-settings', '/api/billing/settings'];

let cachedSettings: BillingSettings | null = null;
let inFlight: Promise<BillingSettings> | null = null;

async function fetchSettings(): Promise<BillingSettings> {
  try {
    const token = await getAccessToken();
    if (!token) return defaultBillingSettings();
    const origin = siteOrigin();
    for (const path of SETTINGS_PATHS) {
      const record = await fetchBillingSettingsFrom(origin + path, token);
      if (record) {
        cachedSettings = record;
        return record;
      }
    }
  } catch {
    // The built-in terms below.
  }
  return defaultBillingSettings();
}

/** The account's terms; never rejects, the built-in terms when the site cannot be asked. */
export function getBillingSettings(force = false): Promise<BillingSettings> {
  if (!force && cachedSettings && Date.now() - cachedSettings.fetchedAt < CACHE_LIFETIME_MS) {
    return Promise.resolve(cachedSettings);
  }
  if (!force && inFlight) return inFlight;
  if (force) cachedSettings = null;
  const fetch: Promise<BillingSettings> = fetchSettings().finally(() => {
    // A forced fetch may have replaced this one meanwhile.
    if (inFlight === fetch) inFlight = null;
  });
  inFlight = fetch;
  return fetch;
}

export function invalidateBillingSettings(): void {
  cachedSettings = null;
}

export function peekBillingSettings(): BillingSettings {
  return cachedSettings ?? defaultBillingSettings();
}

export function useBillingSettings(): BillingSettings {
  const [settings, setSettings] = useState(peekBillingSettings);
  useEffect(() => {
    let live = true;
    void getBillingSettings().then((s) => {
      if (live) setSettings(s);
    });
    return () => {
      live = false;
    };
  }, []);
  return settings;
}

/** The colour of a balance against the server's two thresholds. */
export function balanceTone(balance: number, critical: number | null, warn: number | null): BalanceTone {
  if (critical !== null && balance >= 0 && balance < critical) return 'danger';
  if (critical !== null && warn !== null && balance >= critical && balance < warn) return 'warning';
  return 'success';
}

/** The balance the shared tone reads: the total available when above 0, else the credit balance. */
export function toneBalance(s: { totalAvailableUsd: number; creditBalance: number }): number {
  return s.totalAvailableUsd > 0 ? s.totalAvailableUsd : s.creditBalance;
}

export function __resetBillingSettingsForTests(): void {
  cachedSettings = null;
  inFlight = null;
}
