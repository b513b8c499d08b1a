// Money is held in US dollars everywhere; views print it in the user's
// display currency through useCurrency.
import { useShallow } from 'zustand/react/shallow';
import { useDisplayPrefs } from './displayPrefs';

export type DisplayCurrency = 'usd' | 'eur' | 'nok' | 'sek' | 'dkk';

export const CURRENCIES: Readonly<Record<DisplayCurrency, { code: string; rateKey: string | null }>> = {
  usd: { code: 'USD', rateKey: null },
  eur: { code: 'EUR', rateKey: 'EUR' },
  nok: { code: 'NOK', rateKey: 'NOK' },
  sek: { code: 'SEK', rateKey: 'SEK' },
  dkk: { code: 'DKK', rateKey: 'DKK' },
};

const isDisplayCurrency = (value: string): value is DisplayCurrency =>
  Object.prototype.hasOwnProperty.call(CURRENCIES, value);

export function resolveDisplayCurrency(currency: string, language: string): DisplayCurrency {
  if (isDisplayCurrency(currency)) return currency;
  return language === 'nb' ? 'nok' : 'usd';
}

export function costDecimals(value: number): 4 | 6 {
  return Math.abs(value) >= 1 ? 4 : 6;
}

export interface CurrencyFormat {
  formatCostPrecise: (usd: number) => string;
  symbol: string;
  code: string;
  isNok: boolean;
}

export function currencyFormat(currency: string, language: string, usdRates: Record<string, number>): CurrencyFormat {
  const display = resolveDisplayCurrency(currency, language);
  const row = CURRENCIES[display];
  const rate = row.rateKey === null ? 1 : usdRates[row.rateKey];
  const converted = display === 'usd' || (typeof rate === 'number' && rate > 0);
  const code = converted ? row.code : 'USD';
  const factor = converted && typeof rate === 'number' ? rate : 1;
  return {
    formatCostPrecise: (usd) => {
      const value = usd * factor;
      // toFixed rounds the exact stored value half away from zero, with no grouping.
      return `${value.toFixed(costDecimals(value))} ${code}`;
    },
    symbol: code,
    code,
    isNok: display === 'nok',
  };
}

export function useCurrency(): CurrencyFormat {
  const { currency, language, usdRates } = useDisplayPrefs(
    useShallow((s) => ({ currency: s.currency, language: s.language, usdRates: s.usdRates })),
  );
  return currencyFormat(currency, language, usdRates);
}
