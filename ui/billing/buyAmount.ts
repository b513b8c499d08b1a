// Reading and checking the amount of a credit purchase.

export const CREDIT_PRESETS_USD = [5, 10, 25, 50, 100] as const;
export const MAX_PURCHASE_USD = 10_000;

/** The amount to buy: the preset for a blank field, else the field's leading decimal number (NaN when none). */
export function readAmount(field: string, preset: number): number {
  if (field.trim() === '') return preset;
  return Number.parseFloat(field.replace(',', '.'));
}

export type AmountWarning = 'nonPositive' | 'max' | 'min' | null;

/** At most one warning, the first that applies; none for an amount that is no number. */
export function amountWarning(amount: number, minUsd: number): AmountWarning {
  if (Number.isNaN(amount)) return null;
  if (amount <= 0) return 'nonPositive';
  if (amount > MAX_PURCHASE_USD) return 'max';
  if (amount < minUsd) return 'min';
  return null;
}

/** Only an https address from the server is handed to the browser. */
export function isHttpsUrl(url: string): boolean {
  try {
    return new URL(url).protocol === 'https:';
  } catch {
    return false;
  }
}
