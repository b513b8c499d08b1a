import { costDecimals } from './currency';

/** An amount in US dollars as such, never converted into the display currency. */
export function formatUsdAmount(usd: number): string {
  return `${usd.toFixed(costDecimals(usd))} USD`;
}
