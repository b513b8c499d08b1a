// Numbers and climate units for the dashboards and reports.

export function formatScaled(n: number): string {
  if (n === 0) return '0';
  const abs = Math.abs(n);
  return n.toFixed(abs >= 100 ? 0 : abs >= 10 ? 1 : 2);
}

type Rung = [threshold: number, unit: string, factor: number];

const RUNGS: Record<string, Rung[]> = {
  kWh: [[0.1, 'kWh', 1], [0.001, 'Wh', 1e3], [0.000001, 'mWh', 1e6], [0, 'µWh', 1e9]],
  kg: [[1, 'kg', 1], [0.001, 'g', 1e3], [0.000001, 'mg', 1e6], [0, 'µg', 1e9]],
  L: [[1, 'L', 1], [0.001, 'mL', 1e3], [0, 'µL', 1e6]],
  // The hour is "t" in both languages.
  h: [[1, 't', 1], [1 / 60, 'min', 60], [1 / 3600, 's', 3600], [0, 'ms', 3_600_000]],
  'm²': [[1, 'm²', 1], [0.0001, 'cm²', 1e4], [0.000001, 'mm²', 1e6], [0, 'µm²', 1e12]],
};

export function scaleUnit(value: number, baseUnit: string): { value: string; unit: string } {
  if (value === 0 || !Number.isFinite(value)) return { value: '0', unit: baseUnit };
  const rungs = RUNGS[baseUnit];
  if (!rungs) return { value: formatScaled(value), unit: baseUnit };
  const abs = Math.abs(value);
  const [, unit, factor] = rungs.find(([threshold]) => abs >= threshold) ?? rungs[rungs.length - 1]!;
  return { value: formatScaled(value * factor), unit };
}

export function compactCount(n: number): string {
  if (!Number.isFinite(n)) return '0';
  const abs = Math.abs(n);
  if (abs < 1000) return String(Math.round(n));
  const [div, suffix] = abs < 1e6 ? [1e3, 'K'] : abs < 1e9 ? [1e6, 'M'] : [1e9, 'B'];
  return `${(n / div).toFixed(1).replace('.', ',')}${suffix}`;
}
