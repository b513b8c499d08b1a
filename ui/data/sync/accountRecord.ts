// The account record ("api/me") applied to the settings store: one snapshot,
// each field compared with it and set through the store's own setters.
import type { AgentApplicationStatus, ApiMode, Currency, Language, SettingsStore } from '../settings/settingsStore';

type Raw = Record<string, unknown>;

const CURRENCIES: readonly Currency[] = ['usd', 'nok', 'sek', 'dkk', 'eur'];
const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const isText = (v: unknown): v is string => typeof v === 'string' && v !== '';

export function cultureToLanguage(culture: unknown): Language | undefined {
  if (culture === 'nb-NO' || culture === 'nb') return 'nb';
  if (culture === 'en-US' || culture === 'en') return 'en';
  return undefined;
}

export const languageToCulture = (language: Language): string => (language === 'nb' ? 'nb-NO' : 'en-US');

/** The account service's currency as the store's code; undefined leaves the store as it is. */
export function normaliseServerCurrency(value: unknown): Currency | undefined {
  if (value === null || value === undefined) return 'auto';
  if (typeof value !== 'string') return undefined;
  const code = value.toUpperCase();
  if (code === 'AUTO' || code === '') return 'auto';
  const lower = code.toLowerCase() as Currency;
  return CURRENCIES.includes(lower) ? lower : 'auto';
}

/** The first of the names that holds an accepted value. */
function first<T>(record: Raw, names: string[], test: (v: unknown) => v is T): T | undefined {
  for (const name of names) if (test(record[name])) return record[name] as T;
  return undefined;
}

export interface StoreAccess {
  getState(): SettingsStore;
  setState(partial: Partial<SettingsStore>): void;
}

/** Applies what differs; calls `onApiModeChanged` after a changed payment mode was set. */
export function applyAccountRecord(record: Raw, store: StoreAccess, onApiModeChanged: () => void): void {
  const s = store.getState();

  const apiMode = record.apiMode;
  if ((apiMode === 'vanto-credits' || apiMode === 'own-key') && apiMode !== s.apiMode) {
    s.setApiMode(apiMode as ApiMode);
    onApiModeChanged();
  }
  if (typeof record.useProxy === 'boolean' && record.useProxy !== s.useProxy) s.setUseProxy(record.useProxy);
  const theme = record.preferredTheme;
  if ((theme === 'dark' || theme === 'light') && theme !== s.theme) store.setState({ theme });
  const language = cultureToLanguage(record.preferredCulture);
  if (language && language !== s.language) s.setLanguage(language);
  const currency = normaliseServerCurrency(record.preferredCurrency);
  if (currency && currency !== s.currency) s.setCurrency(currency);

  const isAgent = record.isAgent === true;
  const ownAgentCode = isText(record.ownAgentCode) ? record.ownAgentCode : null;
  const status = record.agentApplicationStatus;
  const agentStatus: AgentApplicationStatus = status === 'pending' || status === 'approved' || status === 'rejected' ? status : 'none';
  if (isAgent !== s.isAgent || ownAgentCode !== s.ownAgentCode || agentStatus !== s.agentApplicationStatus) {
    s.setAgentStatus(isAgent, ownAgentCode, agentStatus);
  }

  const credits = record.credits;
  if (typeof credits === 'object' && credits !== null && !Array.isArray(credits)) {
    const c = credits as Raw;
    if (isNumber(c.balance) && c.balance !== s.creditBalance) s.setCreditBalance(c.balance);
    // Set even when unchanged: it renews the rate's fetch time.
    if (isNumber(c.usdToNokRate) && c.usdToNokRate > 0) s.setUsdToNokRate(c.usdToNokRate);
    const bonus = isNumber(c.bonusRemainingUsd) ? c.bonusRemainingUsd : 0;
    const total = isNumber(c.totalAvailableUsd) ? c.totalAvailableUsd : typeof c.balance === 'number' ? c.balance : 0;
    if (bonus !== s.bonusRemainingUsd || total !== s.totalAvailableUsd) s.setBonusAndTotalAvailable(bonus, total);
  }

  const pct = first(record, ['enterpriseDiscountPct', 'enterprise_discount_pct'], (v): v is number => isNumber(v) && v > 0) ?? null;
  const reason = first(record, ['enterpriseDiscountReason', 'enterprise_discount_reason'], (v): v is string => typeof v === 'string') ?? null;
  const setAt = first(record, ['enterpriseDiscountSetAt', 'enterprise_discount_set_at'], (v): v is string => typeof v === 'string') ?? null;
  if (pct !== s.enterpriseDiscountPct || reason !== s.enterpriseDiscountReason || setAt !== s.enterpriseDiscountSetAt) {
    s.setEnterpriseDiscount(pct, reason, setAt);
  }

  if (isText(record.email) && record.email !== s.userEmail) s.setUserEmail(record.email);
  if (isText(record.name) && record.name !== s.userName) s.setUserName(record.name);
}
