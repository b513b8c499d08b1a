// The page's list of chat models with the user's preferences, filled from
// the catalogue, the account service and the local models table.
import { create } from 'zustand';
import { getModelsLastUpdated, loadModels as loadModelRows, saveModels } from '../../data/access/modelCache';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { fetchAllowedModels, getCachedAllowedModels } from '../api/allowedModels';
import { refresh } from '../api/catalog';
import { fetchModelPreferences, saveModelPreferences, type ModelPreference } from '../api/modelPreferences';
import {
  availableModels,
  catalogModelToEntry,
  displayableModels,
  displayModels,
  rowToModelEntry,
  type DisplayableModel,
  type ModelAccess,
  type ModelEntry,
} from '../lib/modelEntries';

export interface ModelState {
  models: ModelEntry[];
  preferences: ModelPreference[];
  isLoaded: boolean;
  lastFetched: string | null;
}

export type PreferenceChange = Partial<Pick<ModelPreference, 'isHidden' | 'isFavorite' | 'sortOrder'>>;

export interface ModelActions {
  loadModels(): Promise<void>;
  loadPreferences(): Promise<void>;
  loadAllowedModels(): Promise<void>;
  getAvailableModels(): ModelEntry[];
  getDisplayModels(): ModelEntry[];
  getDisplayableModels(): DisplayableModel[];
  getPreference(modelId: string): ModelPreference | undefined;
  setPreference(modelId: string, change: PreferenceChange): void;
}

export const INITIAL_MODEL_STATE: ModelState = { models: [], preferences: [], isLoaded: false, lastFetched: null };

function access(): ModelAccess {
  const { apiMode, providerKeys, creditBalance } = useSettingsStore.getState();
  return { apiMode, providerKeys, creditBalance };
}

export const useModelStore = create<ModelState & ModelActions>()((set, get) => ({
  ...INITIAL_MODEL_STATE,

  async loadModels() {
    try {
      const rows = await loadModelRows();
      if (rows.length > 0) {
        set({ models: rows.map(rowToModelEntry), isLoaded: true, lastFetched: await getModelsLastUpdated() });
      }
    } catch {
      // The catalogue below may still answer.
    }
    try {
      const catalog = await refresh();
      if (catalog && catalog.models.length > 0) {
        const models = catalog.models.map((m) => catalogModelToEntry(m, catalog.providers));
        set({ models, isLoaded: true, lastFetched: new Date().toISOString() });
        await saveModels(
          models.map((m) => ({
            id: m.id,
            name: m.name,
            provider: m.provider,
            provider_key: m.providerKey,
            input_price_per_1k: m.inputPricePer1k,
            output_price_per_1k: m.outputPricePer1k,
            available: m.available,
          })),
        ).catch(() => {});
      }
    } catch (e) {
      console.warn('[modelStore] catalog fetch failed, using cache:', e);
    }
    if (!get().isLoaded) set({ models: [], isLoaded: true });
  },

  async loadPreferences() {
    try {
      set({ preferences: await fetchModelPreferences() });
    } catch (e) {
      console.warn('[modelStore] preferences load failed:', e);
    }
  },

  async loadAllowedModels() {
    try {
      await fetchAllowedModels('tvk');
      set({ lastFetched: new Date().toISOString() });
    } catch (e) {
      console.warn('[modelStore] allowed-models load failed:', e);
    }
  },

  getAvailableModels: () => availableModels(get().models, access()),
  getDisplayModels: () => displayModels(get().models, get().preferences, access()),
  getDisplayableModels: () => displayableModels(get().models, get().preferences, getCachedAllowedModels(), access()),
  getPreference: (modelId) => get().preferences.find((p) => p.modelId === modelId),

  setPreference(modelId, change) {
    const existing = get().getPreference(modelId);
    let next: ModelPreference;
    if (existing) {
      next = { ...existing };
      if (change.isHidden !== undefined) next.isHidden = change.isHidden;
      if (change.isFavorite !== undefined) next.isFavorite = change.isFavorite;
      if (change.sortOrder !== undefined) next.sortOrder = change.sortOrder;
    } else {
      next = {
        modelId,
        isHidden: change.isHidden ?? false,
        isFavorite: change.isFavorite ?? false,
        sortOrder: change.sortOrder ?? null,
        lastUsedUtc: null,
      };
    }
    set((s) => ({
      preferences: existing ? s.preferences.map((p) => (p.modelId === modelId ? next : p)) : [...s.preferences, next],
    }));
    void saveModelPreferences([next]);
  },
}));
