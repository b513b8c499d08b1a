// The start-up sequence's calls into the services it drives. Services that
// arrive with later work (account and conversation sync, knowledge store,
// billing) do nothing or answer the default here, so the sequence keeps its
// order; when one lands, its entry becomes an import of the real one.
import { useChatStore } from '../../chat/stores/chatStore';
import { useKnowledgeStore } from '../../knowledge/stores/knowledgeStore';
import { useModelStore } from '../../models/stores/modelStore';
import { invalidateAllowedModels, invalidateAllowedModelsRich } from '../../models/api/allowedModels';
import {
  bootstrapApiSettings as bootstrapAccountRecord,
  installApiSettingsFocusSync as installAccountFocusSync,
} from '../../data/sync/accountSettingsBootstrap';

export type { UserProfile } from '../../data/auth/profile';
export { fetchProfile, fetchVantoKey } from '../../data/auth/profile';
export { isAuthenticated } from '../../data/auth/tokens';
export { startSilentRenewTimer, stopSilentRenewTimer } from '../../data/auth/silentRenew';
export { syncUserIdFromIdToken } from '../../data/auth/userId';

export { fetchExchangeRates } from '../../data/billing/exchangeRates';

// Account-settings sync. A changed payment mode changes which models the
// account may use: both allowed-model lists are dropped and reloaded.
function reloadModelsAfterModeChange(): void {
  invalidateAllowedModels();
  invalidateAllowedModelsRich();
  const models = useModelStore.getState();
  models
    .loadAllowedModels()
    .then(() => models.loadModels())
    .catch((e) => console.error('[apiSettingsSync] model-cache reload after apiMode change failed:', e));
}
export const bootstrapApiSettings = (force = false): Promise<void> => bootstrapAccountRecord(force, reloadModelsAfterModeChange);
export const installApiSettingsFocusSync = (): (() => void) => installAccountFocusSync(reloadModelsAfterModeChange);
export { pushCurrency, pushLanguage, pushTheme } from '../../data/sync/accountSettingsSync';

// Model store and catalogue.
export const loadModels = () => useModelStore.getState().loadModels();
export const loadPreferences = () => useModelStore.getState().loadPreferences();
export const loadAllowedModels = () => useModelStore.getState().loadAllowedModels();
export { startCatalogVersionPolling, stopCatalogVersionPolling } from '../../models/api/catalogVersionPoller';

// Chat store, conversation sync and knowledge store.
export const loadFromDb = () => useChatStore.getState().loadFromDb();
export const setActiveConversation = async (id: string | null, skipLoad = false): Promise<void> =>
  useChatStore.getState().setActiveConversation(id, { skipLoad });
export { pullDelta } from '../../data/sync/conversationPull';
export const loadDocuments = () => useKnowledgeStore.getState().loadDocuments();

// Low-balance notices.
export { useLowBalanceToast } from '../../billing/lowBalanceToast';
