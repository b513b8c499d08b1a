// The start-up sequence's calls into services that arrive with later work
// (sign-in and tokens, account and conversation sync, models, catalogue,
// chat and knowledge stores, billing). Until each lands, its entry here
// does nothing or answers the default, so the sequence keeps its order.
// When a service lands, replace its entry with an import of the real one.
import { getCredential } from '../../data/secrets/credentials';
import type { AgentApplicationStatus, Currency, Language, Theme } from '../../data/settings/settingsStore';

export interface UserProfile {
  email: string;
  name: string;
  creditBalance: number;
  usdToNokRate?: number;
  lowBalanceLevel: string | null;
  enterpriseDiscountPct: number | null;
  enterpriseDiscountReason: string | null;
  enterpriseDiscountSetAt: string | null;
  firstPurchaseAt: string | null;
  preferredLanguage: Language | null;
  preferredCurrency: Currency | null;
  isAgent: boolean;
  ownAgentCode: string | null;
  agentApplicationStatus: AgentApplicationStatus;
}

const nothing = async (): Promise<void> => {};

// Sign-in and token service. An access token is stored exactly when the
// credential store holds one; that much is known already.
export async function isAuthenticated(): Promise<boolean> {
  try {
    return !!(await getCredential('AUTH_TOKEN'));
  } catch {
    return false;
  }
}
export const startSilentRenewTimer = (): void => {};
export const stopSilentRenewTimer = (): void => {};
export const syncUserIdFromIdToken = nothing;
export const fetchVantoKey = async (): Promise<string | null> => null;
export const fetchProfile = async (): Promise<UserProfile | null> => null;

// Exchange rates of the dashboard snapshot.
export const fetchExchangeRates = nothing;

// Account-settings sync.
export const bootstrapApiSettings = async (_force = false): Promise<void> => {};
export const installApiSettingsFocusSync = (): (() => void) => () => {};
export const pushTheme = async (_theme: Theme): Promise<void> => {};
export const pushLanguage = async (_language: Language): Promise<void> => {};
export const pushCurrency = async (_currency: Currency): Promise<void> => {};

// Model store and catalogue.
export const loadModels = nothing;
export const loadPreferences = nothing;
export const loadAllowedModels = nothing;
export const startCatalogVersionPolling = (): void => {};
export const stopCatalogVersionPolling = (): void => {};

// Chat store, conversation sync and knowledge store.
export const loadFromDb = nothing;
export const setActiveConversation = async (_id: string | null, _skipLoad = false): Promise<void> => {};
export const pullDelta = async (): Promise<boolean> => false;
export const loadDocuments = nothing;

// Low-balance notices.
export const useLowBalanceToast = (): void => {};
