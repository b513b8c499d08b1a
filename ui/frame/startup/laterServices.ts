// The start-up sequence's calls into the services it drives. Services that
// arrive with later work (account and conversation sync, knowledge store,
// billing) do nothing or answer the default here, so the sequence keeps its
// order; when one lands, its entry becomes an import of the real one.
import { useChatStore } from '../../chat/stores/chatStore';
import { useModelStore } from '../../models/stores/modelStore';
import type { Currency, Language, Theme } from '../../data/settings/settingsStore';

export type { UserProfile } from '../../data/auth/profile';
export { fetchProfile, fetchVantoKey } from '../../data/auth/profile';
export { isAuthenticated } from '../../data/auth/tokens';
export { startSilentRenewTimer, stopSilentRenewTimer } from '../../data/auth/silentRenew';
export { syncUserIdFromIdToken } from '../../data/auth/userId';

const nothing = async (): Promise<void> => {};

export { fetchExchangeRates } from '../../data/billing/exchangeRates';

// Account-settings sync.
export const bootstrapApiSettings = async (_force = false): Promise<void> => {};
export const installApiSettingsFocusSync = (): (() => void) => () => {};
export const pushTheme = async (_theme: Theme): Promise<void> => {};
export const pushLanguage = async (_language: Language): Promise<void> => {};
export const pushCurrency = async (_currency: Currency): Promise<void> => {};

// Model store and catalogue.
export const loadModels = () => useModelStore.getState().loadModels();
export const loadPreferences = () => useModelStore.getState().loadPreferences();
export const loadAllowedModels = () => useModelStore.getState().loadAllowedModels();
export { startCatalogVersionPolling, stopCatalogVersionPolling } from '../../models/api/catalogVersionPoller';

// Chat store, conversation sync and knowledge store.
export const loadFromDb = () => useChatStore.getState().loadFromDb();
export const setActiveConversation = async (id: string | null, skipLoad = false): Promise<void> =>
  useChatStore.getState().setActiveConversation(id, { skipLoad });
export const pullDelta = async (): Promise<boolean> => false;
export const loadDocuments = nothing;

// Low-balance notices.
export { useLowBalanceToast } from '../../billing/lowBalanceToast';
