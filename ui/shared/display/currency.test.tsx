import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../data/settings/settingsStore';
import { currencyFormat, resolveDisplayCurrency, useCurrency } from './currency';

const defaultRates = DEFAULT_SETTINGS.usdRates;

describe('resolveDisplayCurrency', () => {
  it.each([
    ['auto', 'nb', 'nok'],
    ['auto', 'en', 'usd'],
    ['sek', 'nb', 'sek'],
    ['usd', 'nb', 'usd'],
    ['gbp', 'nb', 'nok'],
    ['NOK', 'en', 'usd'],
    ['toString', 'en', 'usd'],
  ])('%s under %s gives %s', (currency, language, expected) => {
    expect(resolveDisplayCurrency(currency, language)).toBe(expected);
  });
});

describe('formatCostPrecise', () => {
  it.each([
    ['auto', 'nb', defaultRates, 1, '9.2500 NOK'],
    ['auto', 'nb', defaultRates, 0.001, '0.009250 NOK'],
    ['auto', 'nb', defaultRates, 0.2, '1.8500 NOK'],
    ['auto', 'en', defaultRates, 0.5, '0.500000 USD'],
    ['auto', 'en', defaultRates, 12.345678, '12.3457 USD'],
    ['auto', 'en', defaultRates, -2, '-2.0000 USD'],
    ['auto', 'en', defaultRates, -0.5, '-0.500000 USD'],
    ['auto', 'en', defaultRates, 0, '0.000000 USD'],
    ['auto', 'en', defaultRates, 1234567.5, '1234567.5000 USD'],
    ['eur', 'en', { EUR: 0.88 }, 2, '1.7600 EUR'],
    ['sek', 'en', { NOK: 9.25 }, 2, '2.0000 USD'],
    ['sek', 'en', { SEK: 0 }, 0.5, '0.500000 USD'],
    ['dkk', 'en', { DKK: -3 }, 1, '1.0000 USD'],
    ['nok', 'en', {}, 1, '1.0000 USD'],
    ['weird', 'en', defaultRates, 1, '1.0000 USD'],
  ])('%s/%s with %j: %s → %s', (currency, language, rates, amount, expected) => {
    expect(currencyFormat(currency, language, rates).formatCostPrecise(amount)).toBe(expected);
  });

  it('rounds half away from zero on the stored value, not on its decimal text', () => {
    const { formatCostPrecise } = currencyFormat('usd', 'en', {});
    // 2.00005 is stored just below its half, 1.00015 just above.
    expect(formatCostPrecise(2.00005)).toBe('2.0000 USD');
    expect(formatCostPrecise(1.00015)).toBe('1.0002 USD');
    expect(formatCostPrecise(1.5)).toBe('1.5000 USD');
    expect(formatCostPrecise(0.0000005)).toBe('0.000000 USD');
    expect(formatCostPrecise(-0.0000015)).toBe('-0.000002 USD');
  });
});

describe('code and isNok', () => {
  it.each([
    ['nok', defaultRates, 'NOK', true],
    ['nok', {}, 'USD', true],
    ['sek', { SEK: 0 }, 'USD', false],
    ['dkk', defaultRates, 'DKK', false],
    ['usd', {}, 'USD', false],
  ])('%s with %j shows %s, isNok %s', (currency, rates, code, isNok) => {
    const f = currencyFormat(currency, 'en', rates);
    expect({ code: f.code, symbol: f.symbol, isNok: f.isNok }).toEqual({ code, symbol: code, isNok });
  });
});

describe('useCurrency', () => {
  afterEach(() => useSettingsStore.setState(DEFAULT_SETTINGS));

  it('follows currency, language and rates of the settings store', () => {
    const { result } = renderHook(() => useCurrency());
    expect(result.current.formatCostPrecise(1)).toBe('1.0000 USD');
    act(() => useSettingsStore.getState().setLanguage('nb'));
    expect(result.current.formatCostPrecise(1)).toBe('9.2500 NOK');
    act(() => useSettingsStore.getState().setUsdRates({ NOK: 10 }));
    expect(result.current.formatCostPrecise(1)).toBe('10.0000 NOK');
    act(() => useSettingsStore.getState().setCurrency('eur'));
    expect(result.current.code).toBe('EUR');
  });
});
