// Times of the log rows in the interface locale.
const MINUTES: Intl.DateTimeFormatOptions = { year: 'numeric', month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit' };

export function logTime(ts: string, locale: string, seconds = false): string {
  const d = new Date(ts);
  if (Number.isNaN(d.getTime())) return ts;
  return d.toLocaleString(locale, seconds ? { ...MINUTES, second: '2-digit' } : MINUTES);
}
