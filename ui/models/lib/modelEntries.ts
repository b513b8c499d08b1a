// The model store's record and the rules that order models and decide why
// one cannot be chosen. Pure.
import type { ModelRow } from '../../data/access/modelCache';
import type { ProviderKeyEntry } from '../../data/settings/settingsStore';
import type { AllowedModelsResult } from '../api/allowedModels';
import type { CatalogModel, CatalogProvider } from '../api/catalog';
import type { ModelPreference } from '../api/modelPreferences';

export interface ModelEntry {
  id: string;
  name: string;
  provider: string;
  providerKey: string;
  inputPricePer1k: number;
  outputPricePer1k: number;
  available: boolean;
  categories?: string[];
  tier?: string;
  contextWindow?: number;
}

export type DisabledReason = 'deprecated' | 'no-provider-key' | 'not-allowed-for-customer-type' | 'low-balance';

export interface DisplayableModel extends ModelEntry {
  disabledReason?: DisabledReason;
  missingProvider?: string;
  unavailableReason?: string;
  filteredBy?: string;
}

/** What the rules read from the settings store. */
export interface ModelAccess {
  apiMode: string;
  providerKeys: Pick<ProviderKeyEntry, 'provider' | 'active'>[];
  creditBalance: number;
}

export function catalogModelToEntry(m: CatalogModel, providers: CatalogProvider[]): ModelEntry {
  return {
    id: m.id,
    name: m.display_name,
    provider: providers.find((p) => p.id === m.provider_id)?.display_name || m.provider_id,
    providerKey: m.provider_id,
    inputPricePer1k: m.input_price_per_1k_usd,
    outputPricePer1k: m.output_price_per_1k_usd,
    available: !m.is_deprecated,
    categories: m.categories ?? [],
    tier: m.tier,
    contextWindow: m.max_context_tokens,
  };
}

export function rowToModelEntry(r: ModelRow): ModelEntry {
  return {
    id: r.id,
    name: r.name,
    provider: r.provider,
    providerKey: r.provider_key,
    inputPricePer1k: r.input_price_per_1k,
    outputPricePer1k: r.output_price_per_1k,
    available: r.available === 1,
  };
}

const hasActiveKey = (access: ModelAccess, providerKey: string) =>
  access.providerKeys.some((k) => k.active && k.provider === providerKey);

export function availableModels(models: ModelEntry[], access: ModelAccess): ModelEntry[] {
  if (access.apiMode === 'own-key') return models.filter((m) => m.available && hasActiveKey(access, m.providerKey));
  return models.filter((m) => m.available);
}

export function preferenceComparator(preferences: ModelPreference[]): (a: ModelEntry, b: ModelEntry) => number {
  const byId = new Map(preferences.map((p) => [p.modelId, p]));
  const usedAt = (p: ModelPreference | undefined) => (p?.lastUsedUtc ? Date.parse(p.lastUsedUtc) || 0 : 0);
  return (a, b) => {
    const pa = byId.get(a.id);
    const pb = byId.get(b.id);
    const favA = pa?.isFavorite === true;
    const favB = pb?.isFavorite === true;
    if (favA !== favB) return favA ? -1 : 1;
    const orderA = pa?.sortOrder ?? null;
    const orderB = pb?.sortOrder ?? null;
    if (orderA !== null && orderB !== null && orderA !== orderB) return orderA - orderB;
    if ((orderA === null) !== (orderB === null)) return orderA !== null ? -1 : 1;
    const timeA = usedAt(pa);
    const timeB = usedAt(pb);
    if (timeA !== timeB) return timeB - timeA;
    return a.name.localeCompare(b.name);
  };
}

const isHidden = (preferences: ModelPreference[], id: string) => preferences.some((p) => p.modelId === id && p.isHidden);

export function displayModels(models: ModelEntry[], preferences: ModelPreference[], access: ModelAccess): ModelEntry[] {
  return availableModels(models, access)
    .filter((m) => !isHidden(preferences, m.id))
    .sort(preferenceComparator(preferences));
}

function disabledFields(m: ModelEntry, allowed: AllowedModelsResult | null, access: ModelAccess): Partial<DisplayableModel> {
  const meta = allowed?.meta[m.id];
  if (meta && !meta.availableForUser) {
    if (meta.isDeprecated || meta.unavailableReason === 'deprecated') return { disabledReason: 'deprecated' };
    if (meta.unavailableReason === 'no_provider_key' || meta.unavailableReason === 'no_provider_master_key') {
      return { disabledReason: 'no-provider-key', missingProvider: m.provider, unavailableReason: meta.unavailableReason };
    }
    return {
      disabledReason: 'not-allowed-for-customer-type',
      filteredBy: allowed!.filteredBy,
      unavailableReason: meta.unavailableReason ?? 'not_allowed_for_customer_type',
    };
  }
  if (!meta && allowed && !allowed.allowedModelIds.includes(m.id)) {
    return { disabledReason: 'not-allowed-for-customer-type', filteredBy: allowed.filteredBy };
  }
  if (!m.available) return { disabledReason: 'deprecated' };
  if (access.apiMode === 'own-key') {
    if (!hasActiveKey(access, m.providerKey)) return { disabledReason: 'no-provider-key', missingProvider: m.provider };
  } else if (access.creditBalance <= 0) {
    return { disabledReason: 'low-balance' };
  }
  return {};
}

export function displayableModels(
  models: ModelEntry[],
  preferences: ModelPreference[],
  allowed: AllowedModelsResult | null,
  access: ModelAccess,
): DisplayableModel[] {
  const byPreference = preferenceComparator(preferences);
  return models
    .filter((m) => !isHidden(preferences, m.id))
    .map((m): DisplayableModel => ({ ...m, ...disabledFields(m, allowed, access) }))
    .sort((a, b) => Number(!!a.disabledReason) - Number(!!b.disabledReason) || byPreference(a, b));
}
