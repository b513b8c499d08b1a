// Readers of single gateway header values. Each takes the value or nothing
// and never throws.

const LEADING_INT = /^\s*[+-]?\d+/;
const LEADING_NUMBER = /^\s*[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/;

function leading(pattern: RegExp, value: string | undefined): number | null {
  if (value === undefined || value === '') return null;
  const m = pattern.exec(value);
  if (!m) return null;
  const n = Number(m[0].trim());
  return Number.isFinite(n) ? n : null;
}

export function headerInt(value: string | undefined, fallback = 0): number {
  return leading(LEADING_INT, value) ?? fallback;
}

export function headerFloat(value: string | undefined, fallback = 0): number {
  return leading(LEADING_NUMBER, value) ?? fallback;
}

export function headerNullableFloat(value: string | undefined): number | null {
  return leading(LEADING_NUMBER, value);
}

export function headerMoney(value: string | undefined): number {
  const n = leading(LEADING_NUMBER, value);
  return n !== null && n > 0 ? n : 0;
}

export function headerList(value: string | undefined): string[] {
  if (value === undefined) return [];
  const trimmed = value.trim();
  if (trimmed.startsWith('[')) {
    try {
      const parsed: unknown = JSON.parse(trimmed);
      if (Array.isArray(parsed)) return parsed.map((e) => String(e));
    } catch {
      // Read as a comma list below.
    }
  }
  return splitList(value);
}

/** Split at commas, pieces trimmed, empty pieces dropped. */
export function splitList(value: string | undefined): string[] {
  if (value === undefined) return [];
  return value
    .split(',')
    .map((p) => p.trim())
    .filter((p) => p !== '');
}

export function headerJsonArray<T = unknown>(value: string | undefined, fallback: T[] = []): T[] {
  if (value === undefined) return fallback;
  try {
    const parsed: unknown = JSON.parse(value);
    return Array.isArray(parsed) ? (parsed as T[]) : fallback;
  } catch {
    return fallback;
  }
}

export function isTruthyHeader(value: string | undefined): boolean {
  if (value === undefined) return false;
  return ['true', '1', 'yes'].includes(value.trim().toLowerCase());
}
