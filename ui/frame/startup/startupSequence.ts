// The start-up sequence that restores the signed-in state, step by step.
// It never throws: every failure is logged and the routes appear anyway.
import { loadSetting } from '../../data/access/settingsTable';
import { moduleState } from '../../shared/state/moduleState';
import { ensureSqliteDbKey } from '../../data/secrets/credentials';
import { hydrateSecretsFromKeychain } from '../../data/settings/hydrateSecrets';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { syncProviderKeysFromRO1 } from '../../data/settings/providerKeySync';
import {
  bootstrapApiSettings,
  fetchExchangeRates,
  fetchProfile,
  fetchVantoKey,
  isAuthenticated,
  startSilentRenewTimer,
  syncUserIdFromIdToken,
  type UserProfile,
} from './laterServices';

export const PROFILE_RETRY_DELAYS_MS = [2_000, 5_000] as const;

const settings = () => useSettingsStore.getState();
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export function applyProfile(profile: UserProfile): void {
  const s = settings();
  s.setCreditBalance(profile.creditBalance);
  if (profile.usdToNokRate !== undefined) s.setUsdToNokRate(profile.usdToNokRate);
  if (profile.email) s.setUserEmail(profile.email);
  if (profile.name) s.setUserName(profile.name);
  const language = profile.preferredLanguage;
  if ((language === 'en' || language === 'nb') && language !== s.language) s.setLanguage(language);
  if (profile.preferredCurrency != null && profile.preferredCurrency !== s.currency) s.setCurrency(profile.preferredCurrency);
  s.setAgentStatus(profile.isAgent ?? false, profile.ownAgentCode ?? null, profile.agentApplicationStatus ?? 'none');
  s.setEnterpriseDiscount(
    profile.enterpriseDiscountPct ?? null,
    profile.enterpriseDiscountReason ?? null,
    profile.enterpriseDiscountSetAt ?? null,
  );
  s.setFirstPurchaseAt(profile.firstPurchaseAt ?? null);
  if ('lowBalanceLevel' in profile) s.setLowBalanceLevel(profile.lowBalanceLevel);
}

async function tryProfile(fetched: Promise<UserProfile | null> = fetchProfile()): Promise<boolean> {
  try {
    const profile = await fetched;
    if (!profile) return false;
    applyProfile(profile);
    return true;
  } catch {
    return false;
  }
}

// The retries of the current start-up; a new token ends the older ones.
const retries = moduleState('profileRetries', () => ({ token: {} }));

/** Ends pending profile retries (the root unmounts, or a new start-up begins). */
export function cancelProfileRetries(): void {
  retries.setState({ token: {} });
}

// The sequence does not wait for these retries.
async function retryProfileInBackground(): Promise<void> {
  const { token } = retries.getState();
  for (const delay of PROFILE_RETRY_DELAYS_MS) {
    await sleep(delay);
    if (retries.getState().token !== token) return;
    if (!(await isAuthenticated())) return;
    if (await tryProfile()) return;
  }
}

async function restoreSignedInState(productKeyKnown: boolean): Promise<void> {
  startSilentRenewTimer();
  await syncUserIdFromIdToken().catch(() => {});
  settings().setConnectedToQuorlan(true);
  settings().setWelcomeBackPending(true);
  if (!productKeyKnown) {
    fetchVantoKey().then(
      (key) => {
        if (key) settings().setVantoApiKey(key);
      },
      () => {},
    );
  }
  // The profile loads while the rates do; it is applied after them, so its own rate wins.
  const profile = fetchProfile();
  profile.catch(() => {});
  await fetchExchangeRates().catch(() => {});
  cancelProfileRetries();
  if (!(await tryProfile(profile))) void retryProfileInBackground();
  syncProviderKeysFromRO1().catch(() => {});
  try {
    await bootstrapApiSettings(true);
  } catch (e) {
    console.warn('[App] apiSettings bootstrap skipped:', e);
  }
}

// A read that starts now and is looked at later: its failure is kept, not
// reported as unhandled meanwhile, and thrown where the result is taken.
function early<T>(read: () => Promise<T>): () => Promise<T> {
  const settled = read().then(
    (value) => ({ ok: true as const, value }),
    (error: unknown) => ({ ok: false as const, error }),
  );
  return async () => {
    const result = await settled;
    if (!result.ok) throw result.error;
    return result.value;
  };
}

export async function runStartupSequence(): Promise<void> {
  try {
    // These reads depend on nothing before them (the database is opened
    // without its key), so they run together; their results are applied in
    // the sequence's order.
    const secrets = early(hydrateSecretsFromKeychain);
    const dbKey = early(ensureSqliteDbKey);
    const storedEmail = early(() => loadSetting('USER_EMAIL'));
    const authenticated = early(isAuthenticated);
    await secrets();
    try {
      await dbKey();
    } catch (e) {
      console.error('[App] ensureSqliteDbKey failed:', e);
    }
    const productKeyKnown = !!settings().vantoApiKey;
    if (productKeyKnown) settings().setConnectedToQuorlan(true);
    const email = await storedEmail();
    if (email) settings().setUserEmail(email);
    try {
      if (await authenticated()) await restoreSignedInState(productKeyKnown);
    } catch (e) {
      console.warn('[App] auth bootstrap skipped:', e);
    }
  } catch (e) {
    console.warn('[App] Startup sync skipped:', e);
  }
}
