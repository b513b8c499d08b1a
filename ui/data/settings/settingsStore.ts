// The page's shared record of preferences and account state. The
// non-secret, non-transient part is kept in local storage under
// "tvk-settings"; secrets go to the credential store.
import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';
import { DEFAULT_AUTH_URL, DEFAULT_GATEWAY_ORIGIN } from '../defaults';
import { encodeProviderSecret, persistProviderSecret, providerSecretKeyName } from '../secrets/credentials';
import { pushApiSettings } from '../sync/accountSettingsSync';
import {
  createProviderKey,
  deleteProviderKeyRemote,
  listProviderKeys,
  updateProviderKeyRemote,
} from './providerKeysClient';

export type Theme = 'dark' | 'light';
export type Language = 'en' | 'nb';
export type Currency = 'auto' | 'usd' | 'nok' | 'sek' | 'dkk' | 'eur';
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
  addProviderKey(provider: string, key: string): void;
  removeProviderKey(provider: string): void;
  updateProviderKey(provider: string, key: string): void;
  toggleProviderKeyActive(provider: string): void;
  syncProviderKeysFromRO1(): Promise<boolean>;
  setUsdToNokRate(rate: number): void;
  setUsdRates(rates: Record<string, number>): void;
  setShowBuyCreditsModal(show: boolean, reason?: string): void;
  setRateLimitInfo(info: Omit<RateLimitInfo, 'setAt'> | null): void;
  toggleSidebar(): void;
  toggleSidebarGroup(group: string): void;
  setAllSidebarGroupsCollapsed(flag: boolean): void;
}

export type SettingsStore = SettingsState & SettingsActions;

export const SETTINGS_STORAGE_KEY = 'tvk-settings';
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

// Remote calls of one provider run in the order of the actions, so a quick
// add then remove cannot leave the key at the site when the create answers last.
const providerQueues = new Map<string, Promise<void>>();
// Moved on when the device forgets its provider keys at logout: a call still
// waiting its turn then would otherwise run under the next account's token.
let providerQueueGeneration = 0;
function inProviderOrder(provider: string, call: () => Promise<unknown>): void {
  const generation = providerQueueGeneration;
  const next = (providerQueues.get(provider) ?? Promise.resolve()).then(() =>
    generation === providerQueueGeneration ? call() : undefined,
  ).then(
    () => undefined,
    () => undefined,
  );
  providerQueues.set(provider, next);
}

/** Drops the provider-key calls that have not started yet. */
export function dropQueuedProviderKeyCalls(): void {
  providerQueueGeneration += 1;
}

function writeLocalCopy(provider: string, key: string, active: boolean): void {
  const name = providerSecretKeyName(provider);
  if (name) void persistProviderSecret(name, encodeProviderSecret(key, active));
}

export const useSettingsStore = create<SettingsStore>()(
  persist(
    (set, get) => {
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
        setApiMode: (apiMode) => {
          set({ apiMode });
          pushApiSettings({ apiMode }).catch(() => {});
        },
        setUseProxy: (useProxy) => {
          set({ useProxy });
          pushApiSettings({ useProxy }).catch(() => {});
        },
        setVantoApiKey: (vantoApiKey) => {
          set({ vantoApiKey });
          void persistProviderSecret('VANTO_API_KEY', vantoApiKey);
        },
        addProviderKey: (provider, key) => {
          set((s) => ({
            providerKeys: [
              ...s.providerKeys.filter((e) => e.provider !== provider),
              { provider, key, active: true, keyPrefix: keyPrefixOf(key) },
            ],
          }));
          writeLocalCopy(provider, key, true);
          inProviderOrder(provider, async () => {
            if (!(await createProviderKey(provider, key))) await updateProviderKeyRemote(provider, { key, active: true });
          });
        },
        removeProviderKey: (provider) => {
          set((s) => ({ providerKeys: s.providerKeys.filter((e) => e.provider !== provider) }));
          writeLocalCopy(provider, '', true);
          inProviderOrder(provider, () => deleteProviderKeyRemote(provider));
        },
        updateProviderKey: (provider, key) => {
          const entry = get().providerKeys.find((e) => e.provider === provider);
          set((s) => ({
            providerKeys: s.providerKeys.map((e) => (e.provider === provider ? { ...e, key, keyPrefix: keyPrefixOf(key) } : e)),
          }));
          writeLocalCopy(provider, key, entry?.active ?? true);
          inProviderOrder(provider, () => updateProviderKeyRemote(provider, { key }));
        },
        toggleProviderKeyActive: (provider) => {
          const entry = get().providerKeys.find((e) => e.provider === provider);
          if (!entry) return;
          const active = !entry.active;
          set((s) => ({ providerKeys: s.providerKeys.map((e) => (e.provider === provider ? { ...e, active } : e)) }));
          if (entry.key) writeLocalCopy(provider, entry.key, active);
          inProviderOrder(provider, () => updateProviderKeyRemote(provider, { active }));
        },
        syncProviderKeysFromRO1: async () => {
          const remote = await listProviderKeys();
          if (!remote) return false;
          const local = get().providerKeys;
          const remoteProviders = new Set(remote.map((r) => r.provider));
          const next: ProviderKeyEntry[] = remote.map((r) => ({
            provider: r.provider,
            key: local.find((e) => e.provider === r.provider)?.key ?? '',
            active: r.active,
            keyPrefix: r.keyPrefix,
            lastTestedAt: r.lastTestedAt,
            lastTestStatus: r.lastTestStatus,
            syncedFromRemote: true,
          }));
          for (const entry of local) {
            if (remoteProviders.has(entry.provider) || !entry.key) continue;
            const created = await createProviderKey(entry.provider, entry.key);
            next.push({
              ...entry,
              keyPrefix: created?.keyPrefix || keyPrefixOf(entry.key),
              lastTestedAt: created?.lastTestedAt ?? null,
              lastTestStatus: created?.lastTestStatus ?? null,
              syncedFromRemote: created !== null,
            });
          }
          set({ providerKeys: next });
          return true;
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
