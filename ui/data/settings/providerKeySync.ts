// The own provider keys: the store's list, this device's copies in the
// credential store and the account site's records, changed together.
import { encodeProviderSecret, persistProviderSecret, providerSecretKeyName } from '../secrets/credentials';
import {
  createProviderKey,
  deleteProviderKeyRemote,
  listProviderKeys,
  updateProviderKeyRemote,
} from './providerKeysClient';
import { keyPrefixOf, useSettingsStore, type ProviderKeyEntry } from './settingsStore';

const set = useSettingsStore.setState;
const get = useSettingsStore.getState;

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

export function addProviderKey(provider: string, key: string): void {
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
}

export function removeProviderKey(provider: string): void {
  set((s) => ({ providerKeys: s.providerKeys.filter((e) => e.provider !== provider) }));
  writeLocalCopy(provider, '', true);
  inProviderOrder(provider, () => deleteProviderKeyRemote(provider));
}

/** Replaces a key; given `active`, the key's state is set to it as well, here and at the site. */
export function updateProviderKey(provider: string, key: string, active?: boolean): void {
  const entry = get().providerKeys.find((e) => e.provider === provider);
  const nextActive = active ?? entry?.active ?? true;
  const changed = { provider, key, keyPrefix: keyPrefixOf(key), active: nextActive };
  // A key known only to the site until now joins the list, so its models show at once.
  set((s) => ({
    providerKeys: entry
      ? s.providerKeys.map((e) => (e.provider === provider ? { ...e, ...changed } : e))
      : [...s.providerKeys, changed],
  }));
  writeLocalCopy(provider, key, nextActive);
  inProviderOrder(provider, () => updateProviderKeyRemote(provider, active === undefined ? { key } : { key, active }));
}

/**
 * Flips a key, or sets it to `target` when given: a caller that knows the
 * state it asked the site for passes it, so a store that disagrees with
 * the row cannot reverse the user's change.
 */
export function toggleProviderKeyActive(provider: string, target?: boolean): void {
  const entry = get().providerKeys.find((e) => e.provider === provider);
  if (!entry) return;
  const active = target ?? !entry.active;
  set((s) => ({ providerKeys: s.providerKeys.map((e) => (e.provider === provider ? { ...e, active } : e)) }));
  if (entry.key) writeLocalCopy(provider, entry.key, active);
  inProviderOrder(provider, () => updateProviderKeyRemote(provider, { active }));
}

/** Takes the site's list as the truth and creates the keys only this device knows; false when the list is out of reach. */
export async function syncProviderKeysFromRO1(): Promise<boolean> {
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
}
