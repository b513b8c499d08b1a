// The green-AI conversion constants: fetched without a token, kept for 30
// minutes, revalidated with the entity tag, built-in values as the floor.
import { sendHttpRequest } from '../../bridge/host';
import { siteOrigin } from '../settings/siteLinks';

export interface GreenAiFormulas {
  compressionRatioDefault: number;
  tokensPerKwh: number;
  tokensPerLiterWater: number;
  tokensPerKgCo2: number;
  tokensPerTreePerYear: number;
  tokensPerServerUnit: number;
  serversPerFigure: number;
  tokensPerGpuHour: number;
  datacenterM2PerKwh: number;
}

export const BUILT_IN_FORMULAS: Readonly<GreenAiFormulas> = Object.freeze({
  compressionRatioDefault: 0.91,
  tokensPerKwh: 1_000_000,
  tokensPerLiterWater: 217_000,
  tokensPerKgCo2: 1_388_889,
  tokensPerTreePerYear: 30_555_555,
  tokensPerServerUnit: 5_000_000_000,
  serversPerFigure: 16,
  tokensPerGpuHour: 714_286,
  datacenterM2PerKwh: 0.00000625,
});

const REPLY_KEYS: Record<keyof GreenAiFormulas, string> = {
  compressionRatioDefault: 'compression-ratio-default',
  tokensPerKwh: 'tokens-per-kwh',
  tokensPerLiterWater: 'tokens-per-liter-water',
  tokensPerKgCo2: 'tokens-per-kg-co2',
  tokensPerTreePerYear: 'tokens-per-tree-per-year',
  tokensPerServerUnit: 'tokens-per-server-unit',
  serversPerFigure: 'servers-per-figure',
  tokensPerGpuHour: 'tokens-per-gpu-hour',
  datacenterM2PerKwh: 'datacenter-m2-per-kwh',
};

export const FORMULAS_LIFETIME_MS = 1_800_000;

interface FormulasCache {
  formulas: GreenAiFormulas;
  etag: string | null;
  fetchedAtMs: number;
}

let formulasCache: FormulasCache | null = null;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

function parseFormulas(body: string): GreenAiFormulas | null {
  const reply: unknown = JSON.parse(body);
  if (!isObject(reply)) return null;
  const source = reply.formulas !== undefined && reply.formulas !== null ? reply.formulas : reply;
  if (!isObject(source)) return null;
  const formulas = { ...BUILT_IN_FORMULAS };
  for (const [member, key] of Object.entries(REPLY_KEYS) as [keyof GreenAiFormulas, string][]) {
    const v = source[key];
    if (typeof v === 'number' && Number.isFinite(v) && v > 0) formulas[member] = v;
  }
  return formulas;
}

const fallback = (): GreenAiFormulas => formulasCache?.formulas ?? { ...BUILT_IN_FORMULAS };

/** The conversion constants; never rejects. */
export async function getFormulas(): Promise<GreenAiFormulas> {
  if (formulasCache && Date.now() - formulasCache.fetchedAtMs < FORMULAS_LIFETIME_MS) return formulasCache.formulas;
  const headers: Record<string, string> = { Accept: 'application/json' };
  if (formulasCache?.etag) headers['If-None-Match'] = formulasCache.etag;
  let reply;
  try {
    reply = await sendHttpRequest({ url: `${siteOrigin()}/api/green-ai/formulas`, method: 'GET', headers, body: null });
  } catch (e) {
    console.warn('[greenAi] fetch error, using cached/fallback:', e);
    return fallback();
  }
  if (reply.status === 304 && formulasCache) {
    formulasCache.fetchedAtMs = Date.now();
    return formulasCache.formulas;
  }
  if (reply.status !== 200) return fallback();
  let formulas: GreenAiFormulas | null;
  try {
    formulas = parseFormulas(reply.body);
  } catch {
    formulas = null;
  }
  if (!formulas) return fallback();
  const etag = reply.headers.etag ?? reply.headers.ETag ?? null;
  formulasCache = { formulas, etag, fetchedAtMs: Date.now() };
  return formulas;
}

// The conversions the climate figures use.
export const energyKwh = (tokens: number, f: GreenAiFormulas) => tokens / f.tokensPerKwh;
export const waterLiters = (tokens: number, f: GreenAiFormulas) => tokens / f.tokensPerLiterWater;
export const co2Kg = (tokens: number, f: GreenAiFormulas) => tokens / f.tokensPerKgCo2;
export const gpuHours = (tokens: number, f: GreenAiFormulas) => tokens / f.tokensPerGpuHour;
export const datacenterAreaM2 = (kwh: number, f: GreenAiFormulas) => kwh * f.datacenterM2PerKwh;
export const treeYears = (tokens: number, f: GreenAiFormulas) => tokens / f.tokensPerTreePerYear;

export function __resetFormulasForTests(): void {
  formulasCache = null;
}
