// The maker's model catalogue: one bootstrap document per window, fresh for
// 15 minutes and revalidated with its entity tag. Never rejects: failures
// are logged and the last good document stays.
import { DEFAULT_AUTH_URL } from '../../data/defaults';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { httpRequest } from '../../bridge/httpRequest';
import { moduleState } from '../../shared/state/moduleState';

export interface CatalogProvider {
  id: string;
  display_name: string;
  api_base_url: string;
  api_key_regex?: string | null;
  api_key_prefix?: string | null;
}

export interface CatalogModel {
  id: string;
  display_name: string;
  provider_id: string;
  input_price_per_1k_usd: number;
  output_price_per_1k_usd: number;
  is_deprecated: boolean;
  categories?: string[];
  tier: string;
  max_context_tokens: number;
  max_output_tokens: number;
}

export interface CatalogCategory {
  code: string;
  display_name_en: string;
  display_name_nb: string;
}

export interface CatalogBootstrap {
  providers: CatalogProvider[];
  models: CatalogModel[];
  defaults: Record<string, string>;
  categories?: CatalogCategory[];
}

interface CatalogEntry {
  data: CatalogBootstrap;
  etag: string | null;
  fetchedAtMs: number;
}

export const CATALOG_APP = 'tvk';
export const CATALOG_FRESH_MS = 900_000;

const state = moduleState('catalog', () => ({ entry: null as CatalogEntry | null }));

/** The catalogue service's base: the sign-in address with its "/auth" end replaced. */
export function catalogBaseUrl(): string {
  const authUrl = useSettingsStore.getState().authUrl || DEFAULT_AUTH_URL;
  return authUrl.replace(/\/auth\/?$/, '/catalog/v1');
}

function isBootstrap(value: unknown): value is CatalogBootstrap {
  const v = value as Partial<CatalogBootstrap> | null;
  return !!v && Array.isArray(v.providers) && Array.isArray(v.models) && !!v.defaults;
}

/** A new entry to keep, or null to keep the current one as it is. */
async function fetchCatalogBootstrap(cache: CatalogEntry | null, revalidate: boolean): Promise<CatalogEntry | null> {
  const headers: Record<string, string> = { Accept: 'application/json' };
  if (revalidate && cache?.etag) headers['If-None-Match'] = cache.etag;
  let answer;
  try {
    answer = await httpRequest(`${catalogBaseUrl()}/bootstrap?app=${CATALOG_APP}`, { headers });
  } catch (e) {
    console.warn('[catalog] bootstrap network error:', e);
    return null;
  }
  if (answer.status === 304 && cache) return { ...cache, fetchedAtMs: Date.now() };
  if (answer.status !== 200) {
    console.warn(`[catalog] bootstrap returned ${answer.status}, keeping cache`);
    return null;
  }
  let data: CatalogBootstrap;
  try {
    const parsed: unknown = JSON.parse(answer.body);
    if (!isBootstrap(parsed)) throw new Error('bootstrap response missing required fields');
    data = parsed;
  } catch (e) {
    console.warn('[catalog] bootstrap parse error, keeping cache:', e);
    return null;
  }
  if (data.models.length === 0 && cache) {
    console.warn('[catalog] bootstrap returned empty models array, keeping cache');
    return { ...cache, fetchedAtMs: Date.now() };
  }
  const h = answer.headers;
  return { data, etag: h.etag ?? h.ETag ?? h.Etag ?? null, fetchedAtMs: Date.now() };
}

async function load(revalidate: boolean): Promise<CatalogBootstrap | null> {
  const next = await fetchCatalogBootstrap(state.getState().entry, revalidate);
  if (next) state.setState({ entry: next });
  return state.getState().entry?.data ?? null;
}

export async function getCatalog(): Promise<CatalogBootstrap | null> {
  const { entry } = state.getState();
  if (entry && Date.now() - entry.fetchedAtMs < CATALOG_FRESH_MS) return entry.data;
  return load(true);
}

/**
 * Fetches anew without revalidation. A failed refresh keeps the last good
 * document rather than leaving the page without a catalogue.
 */
export function refresh(): Promise<CatalogBootstrap | null> {
  return load(false);
}

export async function getProviders(): Promise<CatalogProvider[]> {
  return (await getCatalog())?.providers ?? [];
}

export async function getModels(): Promise<CatalogModel[]> {
  return (await getCatalog())?.models ?? [];
}

export async function getDefaults(): Promise<Record<string, string>> {
  return (await getCatalog())?.defaults ?? {};
}

export async function getCategories(): Promise<CatalogCategory[]> {
  return (await getCatalog())?.categories ?? [];
}

export async function getModel(id: string): Promise<CatalogModel | null> {
  return (await getModels()).find((m) => m.id === id) ?? null;
}

export async function getProviderBaseURL(providerId: string): Promise<string | null> {
  return (await getProviders()).find((p) => p.id === providerId)?.api_base_url || null;
}

export async function getDefaultModelForProvider(providerId: string): Promise<string | null> {
  return (await getDefaults())[providerId] || null;
}
