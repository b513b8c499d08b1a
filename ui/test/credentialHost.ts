// The host's credential commands for page tests: an in-memory store with the
// host's value limit and error texts.
import type { FakeHost } from './fakeHost';

export interface CredentialHost {
  readonly entries: Map<string, string>;
  /** Makes a command fail with the returned text for the keys it matches. */
  fail: (cmd: 'store_credential' | 'get_credential' | 'delete_credential', key: string, value?: string) => string | null;
}

export function installCredentialHost(host: FakeHost, initial: Record<string, string> = {}): CredentialHost {
  const store: CredentialHost = { entries: new Map(Object.entries(initial)), fail: () => null };
  host.handle('store_credential', ({ key, value }) => {
    const injected = store.fail('store_credential', key, value);
    if (injected !== null) throw injected;
    if (value.length > 1280) {
      throw "Failed to store credential: Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars";
    }
    store.entries.set(key, value);
    return null;
  });
  host.handle('get_credential', ({ key }) => {
    const injected = store.fail('get_credential', key);
    if (injected !== null) throw injected;
    return store.entries.get(key) ?? null;
  });
  host.handle('delete_credential', ({ key }) => {
    const injected = store.fail('delete_credential', key);
    if (injected !== null) throw injected;
    store.entries.delete(key);
    return null;
  });
  return store;
}
