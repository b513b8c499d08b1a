// The page's shared record of preferences and account state. The
// non-secret, non-transient part is kept in local storage under
// "tvk-settings"; secrets go to the credential store.
import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';
import { DEFAULT_AUTH_URL, DEFAULT_GATEWAY_ORIGIN } from '../defaults';
import { persistProviderSecret } from '../secrets/credentials';
import { SETTINGS_STORAGE_KEY, useDisplayPrefs, type Currency, type Language } from '../../shared/display/displayPrefs';

export type Theme = 'dark' | 'light';
export type { Currency, Language };
export type SyncFrequency = 'live' | 'hourly' | 'daily' | 'manual';
export type ApiMode = 'vanto-credits' | 'own-key';
export type AgentApplicationStatus = 'none' | 'pending' | 'approved' | 'rejected';

export interface ProviderKeyEntry {
  provider: string;
  /** The secret; empty when the key is only known at the account site. */
  key: string;
  active: boolean;
  keyPrefix: string;
  lastTestedAt?: string | null;
  lastTestStatus?: string | null;
  syncedFromRemote?: boolean;
}

export interface RateLimitInfo {
  retryAfterSec: number;
  limit?: number;
  /** Milliseconds since the epoch, stamped by the store. */
  setAt: number;
}

export interface SettingsState {
  theme: Theme;
  language: Language;
  currency: Currency;
  userEmail: string;
  userName: string;
  isConnectedToQuorlan: boolean;
  welcomeBackPending: boolean;
  welcomeCompleted: boolean;
  syncFrequency: SyncFrequency;
  apiMode: ApiMode;
  useProxy: boolean;
  vantoApiKey: string;
  providerKeys: ProviderKeyEntry[];
  creditBalance: number;
  bonusRemainingUsd: number;
  firstPurchaseAt: string | null;
  totalAvailableUsd: number;
  lowBalanceLevel: string | null;
  lastToastedLowBalanceLevel: string | null;
  skippedUpdateVersion: string | null;
  usdToNokRate: number;
  usdToNokRateFetchedAt: string | null;
  usdRates: Record<string, number>;
  enterpriseDiscountPct: number | null;
  enterpriseDiscountReason: string | null;
  enterpriseDiscountSetAt: string | null;
  showBuyCreditsModal: boolean;
  buyCreditsReason: string | null;
  showLogoutConfirm: boolean;
  sessionWarning: boolean;
  rateLimitInfo: RateLimitInfo | null;
  isRo1Reachable: boolean;
  demoMode: boolean;
  sidebarCollapsed: boolean;
  sidebarGroupCollapsed: Record<string, boolean>;
  showSavingsBox: boolean;
  vantoEndpoint: string;
  authUrl: string;
  isAgent: boolean;
  ownAgentCode: string | null;
  agentApplicationStatus: AgentApplicationStatus;
}

export interface SettingsActions {
  toggleTheme(): void;
  setLanguage(language: Language): void;
  setCurrency(currency: Currency): void;
  setUserEmail(email: string): void;
  setUserName(name: string): void;
  setConnectedToQuorlan(flag: boolean): void;
  setWelcomeBackPending(flag: boolean): void;
  setWelcomeCompleted(flag: boolean): void;
  setSyncFrequency(value: SyncFrequency): void;
  setCreditBalance(usd: number): void;
  setFirstPurchaseAt(time: string | null): void;
  setLowBalanceLevel(level: string | null): void;
  setLastToastedLowBalanceLevel(level: string | null): void;
  setSkippedUpdateVersion(version: string | null): void;
  setShowLogoutConfirm(flag: boolean): void;
  setSessionWarning(flag: boolean): void;
  setRo1Reachable(flag: boolean): void;
  setDemoMode(flag: boolean): void;
  setSidebarCollapsed(flag: boolean): void;
  setShowSavingsBox(flag: boolean): void;
  setVantoEndpoint(origin: string): void;
  setAuthUrl(url: string): void;
  setAgentStatus(isAgent: boolean, ownAgentCode: string | null, status: AgentApplicationStatus): void;
  setBonusAndTotalAvailable(bonus: number, total: number): void;
  setEnterpriseDiscount(pct: number | null, reason?: string | null, setAt?: string | null): void;
  setApiMode(mode: ApiMode): void;
  setUseProxy(flag: boolean): void;
  setVantoApiKey(key: string): void;
  setUsdToNokRate(rate: number): void;
  setUsdRates(rates: Record<string, number>): void;
  setShowBuyCreditsModal(show: boolean, reason?: string): void;
  setRateLimitInfo(info: Omit<RateLimitInfo, 'setAt'> | null): void;
  toggleSidebar(): void;
  toggleSidebarGroup(group: string): void;
  setAllSidebarGroupsCollapsed(flag: boolean): void;
}

export type SettingsStore = SettingsState & SettingsActions;

export { SETTINGS_STORAGE_KEY };
export const SETTINGS_VERSION = 5;

export const DEFAULT_SETTINGS: SettingsState = {
  theme: 'dark',
  language: 'en',
  currency: 'auto',
  userEmail: '',
  userName: '',
  isConnectedToQuorlan: false,
  welcomeBackPending: false,
  welcomeCompleted: false,
  syncFrequency: 'live',
  apiMode: 'vanto-credits',
  useProxy: true,
  vantoApiKey: '',
  providerKeys: [],
  creditBalance: 0,
  bonusRemainingUsd: 0,
  firstPurchaseAt: null,
  totalAvailableUsd: 0,
  lowBalanceLevel: null,
  lastToastedLowBalanceLevel: null,
  skippedUpdateVersion: null,
  usdToNokRate: 9.25,
  usdToNokRateFetchedAt: null,
  usdRates: { NOK: 9.25, SEK: 9.7, DKK: 6.55, EUR: 0.88 },
  enterpriseDiscountPct: null,
  enterpriseDiscountReason: null,
  enterpriseDiscountSetAt: null,
  showBuyCreditsModal: false,
  buyCreditsReason: null,
  showLogoutConfirm: false,
  sessionWarning: false,
  rateLimitInfo: null,
  isRo1Reachable: true,
  demoMode: false,
  sidebarCollapsed: false,
  sidebarGroupCollapsed: {},
  showSavingsBox: true,
  vantoEndpoint: DEFAULT_GATEWAY_ORIGIN,
  authUrl: DEFAULT_AUTH_URL,
  isAgent: false,
  ownAgentCode: null,
  agentApplicationStatus: 'none',
};

const NOT_PERSISTED = new Set<keyof SettingsState>([
  'vantoApiKey',
  'providerKeys',
  'showBuyCreditsModal',
  'showLogoutConfirm',
  'sessionWarning',
  'creditBalance',
  'bonusRemainingUsd',
  'totalAvailableUsd',
  'welcomeBackPending',
  'isRo1Reachable',
  'language',
]);

export const PERSISTED_KEYS = (Object.keys(DEFAULT_SETTINGS) as (keyof SettingsState)[]).filter(
  (k) => !NOT_PERSISTED.has(k),
);

type Stored = Record<string, unknown>;

function pickPersisted(source: Stored): Partial<SettingsState> {
  const out: Stored = {};
  for (const key of PERSISTED_KEYS) if (source[key] !== undefined) out[key] = source[key];
  return out as Partial<SettingsState>;
}

/** Brings a stored state of an older version to version 5; damaged input gives no stored values. */
export function migrateSettings(persisted: unknown, version: number): Stored {
  try {
    if (!persisted || typeof persisted !== 'object' || Array.isArray(persisted)) {
      console.warn('[settingsStore] migrate: persisted state is not an object, resetting');
      return {};
    }
    const state: Stored = { ...(persisted as Stored) };
    if (version < 3) {
      delete state.vantoApiKey;
      delete state.providerKeys;
      if (state.apiMode === undefined) state.apiMode = 'vanto-credits';
      if (state.useProxy === undefined) state.useProxy = true;
      if (state.vantoEndpoint === undefined) state.vantoEndpoint = DEFAULT_GATEWAY_ORIGIN;
    }
    if (version < 4) delete state.language;
    if (version < 5) delete state.language;
    return state;
  } catch (e) {
    console.error('[settingsStore] migrate failed, resetting to defaults:', e);
    return {};
  }
}

export const keyPrefixOf = (key: string) => `${key.slice(0, 8)}…`;

export const useSettingsStore = create<SettingsStore>()(
  persist(
    (set) => {
      const field =
        <K extends keyof SettingsState>(key: K) =>
        (value: SettingsState[K]) =>
          set({ [key]: value } as Pick<SettingsState, K>);
      return {
        ...DEFAULT_SETTINGS,
        toggleTheme: () => set((s) => ({ theme: s.theme === 'dark' ? 'light' : 'dark' })),
        setLanguage: field('language'),
        setCurrency: field('currency'),
        setUserEmail: field('userEmail'),
        setUserName: field('userName'),
        setConnectedToQuorlan: field('isConnectedToQuorlan'),
        setWelcomeBackPending: field('welcomeBackPending'),
        setWelcomeCompleted: field('welcomeCompleted'),
        setSyncFrequency: field('syncFrequency'),
        setCreditBalance: field('creditBalance'),
        setFirstPurchaseAt: field('firstPurchaseAt'),
        setLowBalanceLevel: field('lowBalanceLevel'),
        setLastToastedLowBalanceLevel: field('lastToastedLowBalanceLevel'),
        setSkippedUpdateVersion: field('skippedUpdateVersion'),
        setShowLogoutConfirm: field('showLogoutConfirm'),
        setSessionWarning: field('sessionWarning'),
        setRo1Reachable: field('isRo1Reachable'),
        setDemoMode: field('demoMode'),
        setSidebarCollapsed: field('sidebarCollapsed'),
        setShowSavingsBox: field('showSavingsBox'),
        setVantoEndpoint: field('vantoEndpoint'),
        setAuthUrl: field('authUrl'),
        setAgentStatus: (isAgent, ownAgentCode, agentApplicationStatus) =>
          set({ isAgent, ownAgentCode, agentApplicationStatus }),
        setBonusAndTotalAvailable: (bonus, total) => set({ bonusRemainingUsd: bonus, totalAvailableUsd: total }),
        setEnterpriseDiscount: (pct, reason, setAt) =>
          set({ enterpriseDiscountPct: pct, enterpriseDiscountReason: reason ?? null, enterpriseDiscountSetAt: setAt ?? null }),
        // The account hears of both through installApiSettingsPush.
        setApiMode: field('apiMode'),
        setUseProxy: field('useProxy'),
        setVantoApiKey: (vantoApiKey) => {
          set({ vantoApiKey });
          void persistProviderSecret('VANTO_API_KEY', vantoApiKey);
        },
        setUsdToNokRate: (rate) => {
          if (!Number.isFinite(rate) || rate <= 0) {
            console.warn(`[settingsStore] setUsdToNokRate: ignoring invalid rate ${rate}`);
            return;
          }
          set({ usdToNokRate: rate, usdToNokRateFetchedAt: new Date().toISOString() });
        },
        setUsdRates: (rates) => {
          const valid = Object.entries(rates)
            .filter(([, v]) => Number.isFinite(v) && v > 0)
            .map(([code, v]) => [code.toUpperCase(), v] as const);
          if (!valid.length) return;
          set((s) => ({ usdRates: { ...s.usdRates, ...Object.fromEntries(valid) } }));
        },
        setShowBuyCreditsModal: (show, reason) =>
          set({ showBuyCreditsModal: show, buyCreditsReason: show ? (reason ?? 'userInitiated') : null }),
        setRateLimitInfo: (info) => set({ rateLimitInfo: info ? { ...info, setAt: Date.now() } : null }),
        toggleSidebar: () => set((s) => ({ sidebarCollapsed: !s.sidebarCollapsed })),
        toggleSidebarGroup: (group) =>
          set((s) => ({ sidebarGroupCollapsed: { ...s.sidebarGroupCollapsed, [group]: !s.sidebarGroupCollapsed[group] } })),
        setAllSidebarGroupsCollapsed: (flag) =>
          set({ sidebarGroupCollapsed: { tools: flag, economy: flag, reportsLogs: flag } }),
      };
    },
    {
      name: SETTINGS_STORAGE_KEY,
      version: SETTINGS_VERSION,
      storage: createJSONStorage(() => localStorage),
      partialize: (s) => pickPersisted(s as unknown as Stored),
      migrate: (persisted, version) => migrateSettings(persisted, version) as Partial<SettingsStore>,
      // Only persisted fields are taken from storage: a secret, a balance or
      // the language found there never enters the state.
      merge: (persisted, current) => ({
        ...current,
        ...(persisted && typeof persisted === 'object' ? pickPersisted(persisted as Stored) : {}),
      }),
    },
  ),
);

function showDisplayPrefs({ language, currency, usdRates }: SettingsState): void {
  const shown = useDisplayPrefs.getState();
  if (shown.language === language && shown.currency === currency && shown.usdRates === usdRates) return;
  useDisplayPrefs.setState({ language, currency, usdRates });
}
useSettingsStore.subscribe(showDisplayPrefs);
showDisplayPrefs(useSettingsStore.getState());
