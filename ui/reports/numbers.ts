// Number texts of the report pages and PDFs.

export const numberLocale = (language: string) => (language === 'nb' ? 'nb-NO' : 'en-US');

/** Rounded to a whole number, with the locale's grouping. */
export const formatInt = (value: number, locale: string) =>
  new Intl.NumberFormat(locale, { maximumFractionDigits: 0 }).format(Number.isFinite(value) ? Math.round(value) : 0);

/** Exactly `digits` decimals in the locale's notation. */
export const formatFixed = (value: number, digits: number, locale: string) =>
  new Intl.NumberFormat(locale, { minimumFractionDigits: digits, maximumFractionDigits: digits }).format(
    Number.isFinite(value) ? value : 0,
  );

export const formatPercent1 = (value: number, locale: string) => `${formatFixed(value, 1, locale)} %`;

/** Ratio text of the PDFs: stored as a share (0.85) or a percent (91). */
export function formatCompressionPct(ratio: number): string {
  if (!Number.isFinite(ratio) || ratio <= 0) return '—';
  return `${Math.round(ratio > 1 ? ratio : ratio * 100)}%`;
}

/** The page cards hold the percent between 0 and 99. */
export function compressionCard(ratio: number): string {
  if (!ratio) return '—';
  return `${Math.min(99, Math.max(0, Math.round(ratio * 100)))}%`;
}
