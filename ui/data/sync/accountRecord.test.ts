import { beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_SETTINGS, useSettingsStore } from '../settings/settingsStore';
import { applyAccountRecord, normaliseServerCurrency } from './accountRecord';

beforeEach(() => useSettingsStore.setState({ ...DEFAULT_SETTINGS }));

const apply = (record: Record<string, unknown>, onApiMode = vi.fn()) => {
  applyAccountRecord(record, useSettingsStore, onApiMode);
  return useSettingsStore.getState();
};

describe('normaliseServerCurrency', () => {
  it.each([
    [null, 'auto'],
    [undefined, 'auto'],
    ['', 'auto'],
    ['AUTO', 'auto'],
    ['nok', 'nok'],
    ['EUR', 'eur'],
    ['GBP', 'auto'],
    [42, undefined],
  ])('%j → %j', (value, code) => expect(normaliseServerCurrency(value)).toBe(code));
});

describe('applyAccountRecord', () => {
  it('applies every field of a full record', () => {
    const s = apply({
      preferredTheme: 'light', preferredCulture: 'nb-NO', preferredCurrency: 'SEK', useProxy: false,
      isAgent: true, ownAgentCode: 'A7', agentApplicationStatus: 'approved',
      credits: { balance: 12, usdToNokRate: 10.9, bonusRemainingUsd: 2, totalAvailableUsd: 14 },
      enterprise_discount_pct: 15, enterpriseDiscountReason: 'volume', email: 'ada@example.org', name: 'Ada',
    });
    expect(s).toMatchObject({
      theme: 'light', language: 'nb', currency: 'sek', useProxy: false, isAgent: true, ownAgentCode: 'A7',
      agentApplicationStatus: 'approved', creditBalance: 12, usdToNokRate: 10.9, bonusRemainingUsd: 2, totalAvailableUsd: 14,
      enterpriseDiscountPct: 15, enterpriseDiscountReason: 'volume', userEmail: 'ada@example.org', userName: 'Ada',
    });
  });

  it.each([
    ['a number leaves the currency', { preferredCurrency: 7 }, { currency: 'eur' }],
    ['pounds become auto', { preferredCurrency: 'GBP' }, { currency: 'auto' }],
    ['German leaves the language', { preferredCulture: 'de-DE' }, { language: 'nb' }],
    ['a balance without a total is the total', { credits: { balance: 3 } }, { creditBalance: 3, totalAvailableUsd: 3, bonusRemainingUsd: 0 }],
    ['a discount of 0 is none', { enterpriseDiscountPct: 0 }, { enterpriseDiscountPct: null }],
    ['an unknown agent status is none', { agentApplicationStatus: 'maybe' }, { agentApplicationStatus: 'none' }],
  ])('%s', (_name, record, expected) => {
    useSettingsStore.setState({ currency: 'eur', language: 'nb', bonusRemainingUsd: 9, enterpriseDiscountPct: 5 });
    expect(apply(record)).toMatchObject(expected);
  });

  it('sets a changed payment mode through its setter once and reports it; the same mode does nothing', () => {
    const setApiMode = vi.spyOn(useSettingsStore.getState(), 'setApiMode');
    const changed = vi.fn();
    apply({ apiMode: 'own-key' }, changed);
    apply({ apiMode: 'own-key' }, changed);
    expect(setApiMode).toHaveBeenCalledTimes(1);
    expect(changed).toHaveBeenCalledTimes(1);
    expect(useSettingsStore.getState().apiMode).toBe('own-key');
  });
});
