// Recovery after the gateway rejected the product key: fetch the account's
// key and replace the old one only once a new one is in hand.
import { fetchVantoKey } from '../../data/auth/profile';
import { useSettingsStore } from '../../data/settings/settingsStore';

/** Whether an error answer names an invalid product key. */
export function namesInvalidProductKey(text: string): boolean {
  return text.includes('invalid_vanto_key') || text.toLowerCase().includes('invalid vanto api key');
}

/** A short hash of a key for the log; never any of its characters. */
export async function keyFingerprint(key: string): Promise<string> {
  if (!key) return '(none)';
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(key)));
  return `sha256:${[...digest.slice(0, 4)].map((b) => b.toString(16).padStart(2, '0')).join('')}`;
}

export type KeyRecoveryResult = 'chat.vantoKeyFetchFailed' | 'chat.vantoKeySameAsOld' | 'chat.vantoKeyRefreshedRetry';

/** Resolves with the dictionary key of the outcome; throws only on an unexpected failure. */
export async function recoverVantoKey(): Promise<KeyRecoveryResult> {
  const oldKey = useSettingsStore.getState().vantoApiKey;
  console.warn('[InputBar] product key rejected:', await keyFingerprint(oldKey));
  // A failed fetch leaves the old key where it was rather than none at all.
  const fresh = await fetchVantoKey();
  if (!fresh) return 'chat.vantoKeyFetchFailed';
  if (fresh === oldKey) return 'chat.vantoKeySameAsOld';
  // Writing the new key replaces the old credential-store entry.
  useSettingsStore.getState().setVantoApiKey(fresh);
  console.info('[InputBar] product key replaced:', await keyFingerprint(fresh));
  return 'chat.vantoKeyRefreshedRetry';
}
