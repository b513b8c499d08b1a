// Which catalogue models the signed-in user's account may use, in the short
// form for the model store and the rich form for the provider settings.
import { authorizedRequest } from '../../data/settings/authorizedRequest';
import { moduleState } from '../../shared/state/moduleState';

export interface AllowedModelMeta {
  id: string;
  availableForUser: boolean;
  unavailableReason: string | null;
  isDeprecated: boolean;
}

export interface AllowedModelsResult {
  allowedModelIds: string[];
  filteredBy: string;
  meta: Record<string, AllowedModelMeta>;
}

export type ProviderType = 'llm' | 'proxy' | 'aggregator';

export interface AllowedModelRich {
  id: string;
  provider_id: string;
  provider_name: string;
  provider_type?: ProviderType;
  display_name: string;
  description: string;
  input_price_per_1k_usd: number;
  output_price_per_1k_usd: number;
  max_context_tokens: number;
  max_output_tokens: number;
  tier: string;
  supports_streaming: boolean;
  supports_vision: boolean;
  supports_tool_use: boolean;
  sort_order: number;
}

export interface AllowedModelsRichList {
  models: AllowedModelRich[];
  filtered_by: string;
  customer_type: 'api' | 'credit';
  use_proxy: boolean;
  app: string;
  count: number;
  fetched_at: string;
}

export interface ProviderGroup {
  provider_id: string;
  provider_name: string;
  type?: ProviderType;
  models: AllowedModelRich[];
}

export const ALLOWED_MODELS_FRESH_MS = 300_000;
export const ALLOWED_MODELS_RICH_FRESH_MS = 30_000;

const state = moduleState('allowedModels', () => ({
  cached: null as { result: AllowedModelsResult; at: number } | null,
  richCached: null as { list: AllowedModelsRichList; at: number } | null,
  shapeLogged: false,
}));

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

function metaOf(o: Record<string, unknown>, id: string): AllowedModelMeta {
  const available = typeof o.available_for_user === 'boolean' ? o.available_for_user : o.availableForUser;
  const reason = [o.unavailable_reason, o.unavailableReason].find((r) => typeof r === 'string' && r !== '') as string | undefined;
  return {
    id,
    availableForUser: typeof available === 'boolean' ? available : true,
    unavailableReason: reason ?? null,
    isDeprecated: o.is_deprecated === true || o.isDeprecated === true,
  };
}

export function normaliseAllowedModels(reply: unknown): AllowedModelsResult | null {
  if (!isRecord(reply)) return null;
  const filteredBy =
    typeof reply.filteredBy === 'string' && reply.filteredBy !== ''
      ? reply.filteredBy
      : typeof reply.filtered_by === 'string'
        ? reply.filtered_by
        : '';
  if (Array.isArray(reply.allowedModelIds)) {
    return { allowedModelIds: reply.allowedModelIds.filter((e): e is string => typeof e === 'string'), filteredBy, meta: {} };
  }
  if (!Array.isArray(reply.models)) return null;
  const ids: string[] = [];
  const meta: Record<string, AllowedModelMeta> = {};
  let texts = 0;
  let objects = 0;
  for (const e of reply.models) {
    if (typeof e === 'string') {
      texts++;
      ids.push(e);
      meta[e] = { id: e, availableForUser: true, unavailableReason: null, isDeprecated: false };
    } else if (isRecord(e) && typeof e.id === 'string') {
      objects++;
      ids.push(e.id);
      meta[e.id] = metaOf(e, e.id);
    }
  }
  const total = reply.models.length;
  if ((texts > 0 && objects > 0) || texts + objects < total) {
    console.warn(`[allowedModels] mixed element shapes; parsed ${texts + objects}/${total}`);
  }
  const allowedModelIds = Object.keys(meta).length ? ids.filter((id) => meta[id]?.availableForUser) : ids;
  return { allowedModelIds, filteredBy, meta };
}

export async function fetchAllowedModels(app = 'tvk'): Promise<AllowedModelsResult | null> {
  const { cached } = state.getState();
  if (cached && Date.now() - cached.at < ALLOWED_MODELS_FRESH_MS) return cached.result;
  let answer;
  try {
    answer = await authorizedRequest(`/api/me/allowed-models?app=${encodeURIComponent(app)}`, 'GET');
  } catch (e) {
    console.warn('[allowedModels] fetch error:', e);
    return null;
  }
  if (!answer || answer.status === 404) return null;
  if (answer.status !== 200) {
    console.warn(`[allowedModels] /api/me/allowed-models returned ${answer.status}`);
    return null;
  }
  let reply: unknown;
  try {
    reply = JSON.parse(answer.body);
  } catch (e) {
    console.warn('[allowedModels] parse error, treating as no filter:', e);
    return null;
  }
  if (!state.getState().shapeLogged) {
    state.setState({ shapeLogged: true });
    console.debug('[allowedModels] RO1 raw shape:', isRecord(reply) ? Object.keys(reply) : typeof reply);
  }
  const result = normaliseAllowedModels(reply);
  if (!result) {
    console.warn(
      '[allowedModels] no recognisable id field in response (expected allowedModelIds or models); treating as no filter',
    );
    return null;
  }
  state.setState({ cached: { result, at: Date.now() } });
  return result;
}

export function invalidateAllowedModels(): void {
  state.setState({ cached: null });
}

/** The last successful result, fresh or not. */
export function getCachedAllowedModels(): AllowedModelsResult | null {
  return state.getState().cached?.result ?? null;
}

const PROVIDER_TYPES: readonly ProviderType[] = ['llm', 'proxy', 'aggregator'];

function member(o: Record<string, unknown>, snake: string, camel: string): unknown {
  return o[snake] !== undefined ? o[snake] : o[camel];
}

const textOr = (v: unknown, fallback: string) => (typeof v === 'string' ? v : fallback);
const numberOr = (v: unknown) => (typeof v === 'number' ? v : 0);
const flagOr = (v: unknown) => (typeof v === 'boolean' ? v : false);

function richModel(o: Record<string, unknown>): AllowedModelRich {
  const id = textOr(o.id, '');
  const providerType = member(o, 'provider_type', 'providerType');
  const model: AllowedModelRich = {
    id,
    provider_id: textOr(member(o, 'provider_id', 'providerId'), ''),
    provider_name: textOr(member(o, 'provider_name', 'providerName'), ''),
    display_name: textOr(member(o, 'display_name', 'displayName'), id),
    description: textOr(o.description, ''),
    input_price_per_1k_usd: numberOr(member(o, 'input_price_per_1k_usd', 'inputPricePer1kUsd')),
    output_price_per_1k_usd: numberOr(member(o, 'output_price_per_1k_usd', 'outputPricePer1kUsd')),
    max_context_tokens: numberOr(member(o, 'max_context_tokens', 'maxContextTokens')),
    max_output_tokens: numberOr(member(o, 'max_output_tokens', 'maxOutputTokens')),
    tier: textOr(o.tier, ''),
    supports_streaming: flagOr(member(o, 'supports_streaming', 'supportsStreaming')),
    supports_vision: flagOr(member(o, 'supports_vision', 'supportsVision')),
    supports_tool_use: flagOr(member(o, 'supports_tool_use', 'supportsToolUse')),
    sort_order: numberOr(member(o, 'sort_order', 'sortOrder')),
  };
  if (PROVIDER_TYPES.includes(providerType as ProviderType)) model.provider_type = providerType as ProviderType;
  return model;
}

export async function fetchAllowedModelsRich(force = false): Promise<AllowedModelsRichList | null> {
  const { richCached } = state.getState();
  if (!force && richCached && Date.now() - richCached.at < ALLOWED_MODELS_RICH_FRESH_MS) return richCached.list;
  try {
    const answer = await authorizedRequest('/api/me/allowed-models?app=tvk', 'GET');
    if (!answer || answer.status !== 200) return null;
    const reply: unknown = JSON.parse(answer.body);
    const r = isRecord(reply) ? reply : {};
    const models = (Array.isArray(r.models) ? r.models : [])
      .filter(isRecord)
      .map(richModel)
      .filter((m) => m.id !== '' && m.provider_id !== '');
    const useProxy = member(r, 'use_proxy', 'useProxy');
    const list: AllowedModelsRichList = {
      models,
      filtered_by: textOr(member(r, 'filtered_by', 'filteredBy'), ''),
      customer_type: r.customer_type === 'api' ? 'api' : 'credit',
      use_proxy: typeof useProxy === 'boolean' ? useProxy : true,
      app: textOr(r.app, 'tvk'),
      count: models.length,
      fetched_at: textOr(member(r, 'fetched_at', 'fetchedAt'), new Date().toISOString()),
    };
    state.setState({ richCached: { list, at: Date.now() } });
    return list;
  } catch (e) {
    console.warn('[providersApi] fetchAllowedModelsRich failed:', e);
    return null;
  }
}

export function invalidateAllowedModelsRich(): void {
  state.setState({ richCached: null });
}

export function groupByProvider(models: AllowedModelRich[]): ProviderGroup[] {
  const groups = new Map<string, ProviderGroup>();
  for (const m of models) {
    let group = groups.get(m.provider_id);
    if (!group) {
      group = { provider_id: m.provider_id, provider_name: m.provider_name || m.provider_id, models: [] };
      groups.set(m.provider_id, group);
    }
    if (group.type === undefined && m.provider_type !== undefined) group.type = m.provider_type;
    group.models.push(m);
  }
  const list = [...groups.values()];
  for (const g of list) {
    g.models.sort((a, b) => a.sort_order - b.sort_order || a.display_name.localeCompare(b.display_name));
  }
  return list.sort((a, b) => a.provider_name.localeCompare(b.provider_name));
}
