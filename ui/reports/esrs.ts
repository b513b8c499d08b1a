// The ESRS E1 compliance export: seven climate facts as an XBRL instance or as CSV.
import { PRODUCT } from '../bridge/product';
import { utcDate } from '../data/billing/dashboardSnapshot';

export interface EsrsTotals {
  energyKwh: number;
  co2Kg: number;
  waterLiters: number;
  gpuHours: number;
  datacenterAreaM2: number;
  tokensUsed: number;
  requestCount: number;
}

export interface EsrsExport {
  organisation: string;
  userName: string;
  userEmail: string;
  periodStart: string;
  periodEnd: string;
  totals: EsrsTotals;
}

export interface EsrsFact {
  element: string;
  unitId: string;
  value: string;
}

export const ESRS_NAMESPACES: readonly [prefix: string, uri: string][] = [
  ['xbrli', 'http://www.xbrl.org/2003/instance'],
  ['xbrldi', 'http://xbrl.org/2006/xbrldi'],
  ['iso4217', 'http://www.xbrl.org/2003/iso4217'],
  ['utr', 'http://www.xbrl.org/2009/utr'],
  ['esrs', 'https://xbrl.efrag.org/taxonomy/esrs/2023-12-22'],
];

const UNITS: readonly [id: string, measure: string][] = [
  ['U_kWh', 'utr:kWh'],
  ['U_kg', 'utr:kg'],
  ['U_L', 'utr:L'],
  ['U_h', 'utr:h'],
  ['U_m2', 'utr:m2'],
  ['U_pure', 'xbrli:pure'],
];

const CUSTOMER_REGISTER = `https://${PRODUCT.wwwHost}/customers`;

export function xmlEscape(text: string): string {
  return text
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&apos;');
}

export function formatXbrlNumber(value: number): string {
  if (!Number.isFinite(value)) return '0';
  const abs = Math.abs(value);
  if (abs >= 1) return value.toFixed(2);
  if (abs >= 0.001) return value.toFixed(6);
  return value.toExponential(6);
}

export function esrsFacts(totals: EsrsTotals): EsrsFact[] {
  return [
    { element: 'esrs:EnergyConsumption', unitId: 'U_kWh', value: formatXbrlNumber(totals.energyKwh) },
    { element: 'esrs:GrossDirectGHGEmissionsCO2Equivalents', unitId: 'U_kg', value: formatXbrlNumber(totals.co2Kg) },
    { element: 'esrs:WaterWithdrawal', unitId: 'U_L', value: formatXbrlNumber(totals.waterLiters) },
    { element: 'esrs:ComputeGpuHours', unitId: 'U_h', value: formatXbrlNumber(totals.gpuHours) },
    { element: 'esrs:DatacenterFloorArea', unitId: 'U_m2', value: formatXbrlNumber(totals.datacenterAreaM2) },
    { element: 'esrs:TokensConsumed', unitId: 'U_pure', value: String(totals.tokensUsed) },
    { element: 'esrs:AiRequests', unitId: 'U_pure', value: String(totals.requestCount) },
  ];
}

export const factUnit = (unitId: string) => unitId.replace(/^U_/, '');

export function buildEsrsXbrl(e: EsrsExport): { xml: string; facts: EsrsFact[] } {
  const facts = esrsFacts(e.totals);
  const identifier = e.organisation || e.userName || e.userEmail || 'TVK user';
  const lines = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<xbrli:xbrl',
    ...ESRS_NAMESPACES.map(([prefix, uri], i) => `    xmlns:${prefix}="${uri}"${i === ESRS_NAMESPACES.length - 1 ? '>' : ''}`),
    '  <xbrli:context id="C_PERIOD">',
    '    <xbrli:entity>',
    `      <xbrli:identifier scheme="${xmlEscape(CUSTOMER_REGISTER)}">${xmlEscape(identifier)}</xbrli:identifier>`,
    '    </xbrli:entity>',
    '    <xbrli:period>',
    `      <xbrli:startDate>${xmlEscape(e.periodStart)}</xbrli:startDate>`,
    `      <xbrli:endDate>${xmlEscape(e.periodEnd)}</xbrli:endDate>`,
    '    </xbrli:period>',
    '  </xbrli:context>',
    ...UNITS.map(([id, measure]) => `  <xbrli:unit id="${id}"><xbrli:measure>${measure}</xbrli:measure></xbrli:unit>`),
    ...facts.map(
      (f) => `    <${f.element} contextRef="C_PERIOD" unitRef="${f.unitId}" decimals="6">${xmlEscape(f.value)}</${f.element}>`,
    ),
    '</xbrli:xbrl>',
  ];
  return { xml: `${lines.join('\n')}\n`, facts };
}

export function buildEsrsCsv(e: EsrsExport): string {
  const organisation = `"${(e.organisation || e.userName || e.userEmail || '').replace(/"/g, '""')}"`;
  const lines = [
    'element,value,unit,context_period_start,context_period_end,organisation',
    ...esrsFacts(e.totals).map((f) => [f.element, f.value, factUnit(f.unitId), e.periodStart, e.periodEnd, organisation].join(',')),
  ];
  return lines.join('\n');
}

export type ReportPeriod = 'month' | 'year' | 'total';

const DAY_MS = 86_400_000;

export function esrsPeriod(period: string, now = new Date()): { start: string; end: string } {
  const end = utcDate(now);
  if (period === 'month') return { start: utcDate(new Date(now.getFullYear(), now.getMonth(), 1)), end };
  if (period === 'year') {
    const start = new Date(now);
    start.setFullYear(start.getFullYear() - 1);
    return { start: utcDate(start), end };
  }
  return { start: utcDate(new Date(now.getTime() - 365 * DAY_MS)), end };
}
