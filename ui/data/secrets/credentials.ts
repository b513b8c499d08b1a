// Secrets live in the credential store. Values longer than it should hold
// are encrypted with AES-GCM into local storage, with a marker left in the
// credential store; the AES key is itself a credential.
import { keychainDelete, keychainGet, keychainSet } from '../../bridge/host';

export const ENCRYPTED_MARKER = '__ENCRYPTED_IN_LS__';
export const LONG_SECRET_THRESHOLD = 1200;
const ENC_KEY_NAME = 'CREDENTIAL_ENC_KEY';
const DB_KEY_NAME = 'SQLITE_DB_KEY';

export const localSecretItem = (key: string) => `tvk_enc_${key}`;

export async function storeCredential(key: string, value: string): Promise<void> {
  if (value.length <= LONG_SECRET_THRESHOLD) {
    await keychainSet(key, value);
    localStorage.removeItem(localSecretItem(key));
    return;
  }
  const encrypted = await encryptSecret(value, await getEncryptionKey());
  localStorage.setItem(localSecretItem(key), encrypted);
  try {
    await keychainSet(key, ENCRYPTED_MARKER);
  } catch (e) {
    console.warn(`[credentials] keychain marker write failed for "${key}" — user may be logged out on next read:`, e);
    await dropStaleEntry(key, e);
  }
}

// Without the marker, an older short value in the entry would win over the
// new local copy on the next read; removing the entry lets the read fall
// through to the local copy. If even that fails, undo the local copy and
// report the failure rather than leave two disagreeing values.
async function dropStaleEntry(key: string, markerError: unknown): Promise<void> {
  try {
    await keychainDelete(key);
  } catch {
    localStorage.removeItem(localSecretItem(key));
    throw markerError;
  }
}

export async function getCredential(key: string): Promise<string | null> {
  const answer = await keychainGet(key);
  if (answer !== null && answer !== ENCRYPTED_MARKER) return answer;
  const local = localStorage.getItem(localSecretItem(key));
  if (local === null) return null;
  try {
    return await decryptSecret(local, await getEncryptionKey());
  } catch (e) {
    console.warn(`[credentials] Failed to decrypt ${key}:`, e);
    return null;
  }
}

export async function deleteCredential(key: string): Promise<void> {
  await keychainDelete(key);
  localStorage.removeItem(localSecretItem(key));
}

export async function getCredentialOrEmpty(key: string): Promise<string> {
  try {
    return (await getCredential(key)) ?? '';
  } catch {
    return '';
  }
}

/** Stores a non-empty value, deletes the entry for the empty text; logs failures, never throws. */
export async function persistProviderSecret(key: string, value: string): Promise<void> {
  try {
    if (value) await storeCredential(key, value);
    else await deleteCredential(key);
  } catch (e) {
    console.error(`[credentials] Failed to persist ${key}:`, e);
  }
}

export async function ensureSqliteDbKey(): Promise<string> {
  const existing = await getCredentialOrEmpty(DB_KEY_NAME);
  if (existing) return existing;
  const made = randomHex32();
  await keychainSet(DB_KEY_NAME, made);
  return made;
}

let creatingEncKey: Promise<string> | null = null;

/** The AES key of long secrets, read from the credential store at every use. */
export async function getEncryptionKey(): Promise<CryptoKey> {
  let hex = await keychainGet(ENC_KEY_NAME);
  if (!hex) {
    // Callers of this window that find no key share one creation.
    creatingEncKey ??= createEncKeyOnce().finally(() => {
      creatingEncKey = null;
    });
    hex = await creatingEncKey;
  }
  return crypto.subtle.importKey('raw', hexToBytes(hex), { name: 'AES-GCM' }, false, ['encrypt', 'decrypt']);
}

// The credential store has no compare-and-set, so both windows take the
// same named lock; whoever gets it second finds the first one's key.
async function createEncKeyOnce(): Promise<string> {
  const create = async () => {
    const existing = await keychainGet(ENC_KEY_NAME);
    if (existing) return existing;
    const made = randomHex32();
    await keychainSet(ENC_KEY_NAME, made);
    return (await keychainGet(ENC_KEY_NAME)) || made;
  };
  const locks = typeof navigator !== 'undefined' ? navigator.locks : undefined;
  return locks ? await locks.request(`tvk:${ENC_KEY_NAME}`, create) : create();
}

export async function encryptSecret(text: string, key: CryptoKey): Promise<string> {
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const sealed = new Uint8Array(
    await crypto.subtle.encrypt({ name: 'AES-GCM', iv, tagLength: 128 }, key, new TextEncoder().encode(text)),
  );
  const all = new Uint8Array(iv.length + sealed.length);
  all.set(iv);
  all.set(sealed, iv.length);
  return bytesToBase64(all);
}

export async function decryptSecret(text: string, key: CryptoKey): Promise<string> {
  const all = base64ToBytes(text);
  const plain = await crypto.subtle.decrypt(
    { name: 'AES-GCM', iv: all.slice(0, 12), tagLength: 128 },
    key,
    all.slice(12),
  );
  return new TextDecoder('utf-8', { fatal: true }).decode(plain);
}

export function randomHex32(): string {
  return Array.from(crypto.getRandomValues(new Uint8Array(32)), (b) => b.toString(16).padStart(2, '0')).join('');
}

function hexToBytes(hex: string): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(hex.length / 2);
  for (let i = 0; i < bytes.length; i++) bytes[i] = parseInt(hex.slice(2 * i, 2 * i + 2), 16);
  return bytes;
}

function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

function base64ToBytes(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// Provider keys are stored as {"k": key, "a": active}; older entries hold the plain key.

export type ProviderSecretKeyName = 'PROVIDER_API_KEY_ANTHROPIC' | 'PROVIDER_API_KEY_OPENAI';

export function providerSecretKeyName(provider: string): ProviderSecretKeyName | null {
  if (provider === 'anthropic') return 'PROVIDER_API_KEY_ANTHROPIC';
  if (provider === 'openai') return 'PROVIDER_API_KEY_OPENAI';
  return null;
}

export function encodeProviderSecret(key: string, active: boolean): string {
  return key ? JSON.stringify({ k: key, a: active }) : '';
}

export function decodeProviderSecret(text: string): { key: string; active: boolean } {
  if (!text) return { key: '', active: true };
  if (text.startsWith('{')) {
    try {
      const parsed = JSON.parse(text) as unknown;
      const o = (parsed && typeof parsed === 'object' ? parsed : {}) as Record<string, unknown>;
      return { key: typeof o.k === 'string' ? o.k : '', active: typeof o.a === 'boolean' ? o.a : true };
    } catch {
      // An older plain key that happens to start with "{".
    }
  }
  return { key: text, active: true };
}
