import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../test/fakeHost';
import { installCredentialHost, type CredentialHost } from '../../test/credentialHost';
import {
  decodeProviderSecret,
  deleteCredential,
  encodeProviderSecret,
  ensureSqliteDbKey,
  ENCRYPTED_MARKER,
  getCredential,
  getCredentialOrEmpty,
  persistProviderSecret,
  providerSecretKeyName,
  storeCredential,
} from './credentials';

let host: FakeHost;
let creds: CredentialHost;

beforeEach(() => {
  localStorage.clear();
  host = installFakeHost();
  creds = installCredentialHost(host);
});
afterEach(() => vi.restoreAllMocks());

const long = 'x'.repeat(1201);
const item = (key: string) => localStorage.getItem(`tvk_enc_${key}`);

describe('storeCredential and getCredential', () => {
  it('keeps a value of 1,200 characters in the credential store and removes an older local copy', async () => {
    await storeCredential('ID_TOKEN', long);
    await storeCredential('ID_TOKEN', 'y'.repeat(1200));
    expect(creds.entries.get('ID_TOKEN')).toBe('y'.repeat(1200));
    expect(item('ID_TOKEN')).toBeNull();
    expect(await getCredential('ID_TOKEN')).toBe('y'.repeat(1200));
  });

  it('encrypts a value of 1,201 characters into local storage with the marker in the credential store', async () => {
    const value = 'é'.repeat(600) + '🙂'.repeat(1) + 'z'.repeat(599);
    expect(value.length).toBe(1201);
    await storeCredential('ID_TOKEN', value);
    expect(creds.entries.get('ID_TOKEN')).toBe(ENCRYPTED_MARKER);
    expect(creds.entries.get('CREDENTIAL_ENC_KEY')).toMatch(/^[0-9a-f]{64}$/);
    const stored = item('ID_TOKEN')!;
    expect(atob(stored).length).toBe(12 + new TextEncoder().encode(value).length + 16);
    expect(await getCredential('ID_TOKEN')).toBe(value);
  });

  it('gives null for a marker whose local copy is missing', async () => {
    creds.entries.set('AUTH_TOKEN', ENCRYPTED_MARKER);
    expect(await getCredential('AUTH_TOKEN')).toBeNull();
  });

  it('reads the local copy when the entry is missing', async () => {
    await storeCredential('AUTH_TOKEN', long);
    creds.entries.delete('AUTH_TOKEN');
    expect(await getCredential('AUTH_TOKEN')).toBe(long);
  });

  it('gives null and one warning for a copy made under another key', async () => {
    await storeCredential('AUTH_TOKEN', long);
    creds.entries.set('CREDENTIAL_ENC_KEY', 'ab'.repeat(32));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await getCredential('AUTH_TOKEN')).toBeNull();
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0]![0]).toBe('[credentials] Failed to decrypt AUTH_TOKEN:');
  });

  it('passes a refused short write through and leaves the local copy', async () => {
    await storeCredential('AUTH_TOKEN', long);
    creds.fail = (cmd) => (cmd === 'store_credential' ? 'Failed to store credential: Platform secure storage failure: Windows error code 5' : null);
    await expect(storeCredential('AUTH_TOKEN', 'short')).rejects.toMatch(/^Failed to store credential/);
    expect(item('AUTH_TOKEN')).not.toBeNull();
  });

  it('after a failed marker write removes the older entry so the new value is read', async () => {
    creds.entries.set('AUTH_TOKEN', 'older-short-token');
    creds.fail = (cmd, key, value) => (cmd === 'store_credential' && key === 'AUTH_TOKEN' && value === ENCRYPTED_MARKER ? 'boom' : null);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await storeCredential('AUTH_TOKEN', long);
    expect(warn.mock.calls[0]![0]).toBe(
      '[credentials] keychain marker write failed for "AUTH_TOKEN" — user may be logged out on next read:',
    );
    expect(creds.entries.has('AUTH_TOKEN')).toBe(false);
    expect(await getCredential('AUTH_TOKEN')).toBe(long);
  });

  it('when neither the marker nor the removal works, keeps the older value alone and reports the failure', async () => {
    creds.entries.set('AUTH_TOKEN', 'older-short-token');
    creds.fail = (cmd, key, value) =>
      key === 'AUTH_TOKEN' && (cmd === 'delete_credential' || value === ENCRYPTED_MARKER) ? 'boom' : null;
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(storeCredential('AUTH_TOKEN', long)).rejects.toBe('boom');
    expect(item('AUTH_TOKEN')).toBeNull();
    expect(await getCredential('AUTH_TOKEN')).toBe('older-short-token');
  });

  it('creates the AES key once for concurrent first long secrets in one window', async () => {
    await Promise.all([storeCredential('A', long), storeCredential('B', long + 'b')]);
    expect(host.callsOf('store_credential').filter((p: any) => p.key === 'CREDENTIAL_ENC_KEY')).toHaveLength(1);
    expect(await getCredential('A')).toBe(long);
    expect(await getCredential('B')).toBe(long + 'b');
  });

  it('creates the AES key under a lock shared with the other window and uses the key it finds there', async () => {
    // The other window made its key while this one waited for the lock.
    const request = vi.fn(async (_name: string, fn: () => Promise<string>) => {
      creds.entries.set('CREDENTIAL_ENC_KEY', 'cd'.repeat(32));
      return fn();
    });
    vi.stubGlobal('navigator', { ...navigator, locks: { request } });
    try {
      await storeCredential('A', long);
    } finally {
      vi.unstubAllGlobals();
    }
    expect(request).toHaveBeenCalledWith('tvk:CREDENTIAL_ENC_KEY', expect.any(Function));
    expect(creds.entries.get('CREDENTIAL_ENC_KEY')).toBe('cd'.repeat(32));
    expect(await getCredential('A')).toBe(long);
  });
});

describe('deleteCredential and the forgiving forms', () => {
  it('deletes a key that was never stored', async () => {
    await expect(deleteCredential('NEVER')).resolves.toBeUndefined();
  });

  it('removes the entry and the local copy', async () => {
    await storeCredential('AUTH_TOKEN', long);
    await deleteCredential('AUTH_TOKEN');
    expect(creds.entries.has('AUTH_TOKEN')).toBe(false);
    expect(item('AUTH_TOKEN')).toBeNull();
  });

  it('getCredentialOrEmpty turns null and failures into the empty text', async () => {
    expect(await getCredentialOrEmpty('NONE')).toBe('');
    creds.fail = () => 'Failed to read credential: Data is not UTF-8 encoded';
    expect(await getCredentialOrEmpty('X')).toBe('');
    await expect(getCredential('X')).rejects.toBe('Failed to read credential: Data is not UTF-8 encoded');
  });

  it('persistProviderSecret stores, deletes on the empty text and only logs failures', async () => {
    await persistProviderSecret('VANTO_API_KEY', 'vk');
    expect(creds.entries.get('VANTO_API_KEY')).toBe('vk');
    await persistProviderSecret('VANTO_API_KEY', '');
    expect(creds.entries.has('VANTO_API_KEY')).toBe(false);
    creds.fail = () => 'nope';
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await persistProviderSecret('VANTO_API_KEY', 'vk');
    expect(error).toHaveBeenCalledWith('[credentials] Failed to persist VANTO_API_KEY:', 'nope');
  });

  it('ensureSqliteDbKey makes the key once and then reads it back', async () => {
    const first = await ensureSqliteDbKey();
    expect(first).toMatch(/^[0-9a-f]{64}$/);
    expect(await ensureSqliteDbKey()).toBe(first);
  });
});

describe('provider-secret form', () => {
  it.each([
    ['', { key: '', active: true }],
    ['sk-plain', { key: 'sk-plain', active: true }],
    ['{"k":"sk-1","a":false}', { key: 'sk-1', active: false }],
    ['{"k":"sk-1","a":0}', { key: 'sk-1', active: true }],
    ['{"k":5,"a":true}', { key: '', active: true }],
    ['{not json', { key: '{not json', active: true }],
  ])('decodes %j', (text, expected) => {
    expect(decodeProviderSecret(text)).toEqual(expected);
  });

  it('encodes k then a, and the empty key as the empty text', () => {
    expect(encodeProviderSecret('sk-1', false)).toBe('{"k":"sk-1","a":false}');
    expect(encodeProviderSecret('', true)).toBe('');
  });

  it.each([
    ['anthropic', 'PROVIDER_API_KEY_ANTHROPIC'],
    ['openai', 'PROVIDER_API_KEY_OPENAI'],
    ['google', null],
  ])('names the entry of %s', (provider, name) => {
    expect(providerSecretKeyName(provider)).toBe(name);
  });
});
