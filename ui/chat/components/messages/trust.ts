// Trust bands of an answer's confidence and the safe reading of gateway links.

export interface TrustBand {
  color: string;
  labelKey: string;
}

const BANDS: [number, TrustBand][] = [
  [90, { color: '#3fb950', labelKey: 'kvr.verified' }],
  [70, { color: '#00b4d8', labelKey: 'kvr.high' }],
  [40, { color: '#d29922', labelKey: 'kvr.medium' }],
];
const LOW: TrustBand = { color: '#f85149', labelKey: 'kvr.low' };

export function trustBand(confidence: number): TrustBand {
  return BANDS.find(([min]) => confidence >= min)?.[1] ?? LOW;
}

/** The address when it is an http or https URL; anything else is shown as text, never followed. */
export function safeHttpUrl(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  try {
    const url = new URL(value.trim());
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}
