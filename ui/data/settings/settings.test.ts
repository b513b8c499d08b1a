import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../test/fakeHost';
import { installCredentialHost, type CredentialHost } from '../../test/credentialHost';
import { forgetProviderKeyCopies, hydrateSecretsFromKeychain } from './hydrateSecrets';
import { addProviderKey, removeProviderKey, syncProviderKeysFromRO1, updateProviderKey } from './providerKeySync';
import { DEFAULT_SETTINGS, SETTINGS_STORAGE_KEY, useSettingsStore } from './settingsStore';
import { decorateSiteUrl, isSafeUrlScheme, openExternal, openQuorlanUserLink, siteOrigin } from './siteLinks';

let host: FakeHost;
let creds: CredentialHost;
const SITE = 'https://127.0.0.1:8443';
const state = () => useSettingsStore.getState();
const stored = () => JSON.parse(localStorage.getItem(SETTINGS_STORAGE_KEY) ?? 'null');
const settle = () => new Promise((r) => setTimeout(r, 20));
async function until(done: () => boolean) {
  for (let i = 0; i < 200 && !done(); i++) await settle();
}

async function loadStored(record: unknown) {
  // Setting the state writes the record, so the stored one goes in after.
  useSettingsStore.setState(DEFAULT_SETTINGS);
  localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify(record));
  await useSettingsStore.persist.rehydrate();
}

beforeEach(() => {
  localStorage.clear();
  useSettingsStore.setState(DEFAULT_SETTINGS);
  host = installFakeHost();
  creds = installCredentialHost(host, { AUTH_TOKEN: 'tok' });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('persistence', () => {
  it('keeps version 5 and no secret, balance, transient flag or language', () => {
    state().setVantoApiKey('vk-secret');
    useSettingsStore.setState({ providerKeys: [{ provider: 'openai', key: 'sk-secret', active: true, keyPrefix: 'sk-secre…' }] });
    state().setCreditBalance(12);
    state().setLanguage('nb');
    state().setShowLogoutConfirm(true);
    state().toggleTheme();
    const record = stored();
    expect(record.version).toBe(5);
    expect(record.state.theme).toBe('light');
    for (const key of ['vantoApiKey', 'providerKeys', 'creditBalance', 'language', 'showLogoutConfirm', 'isRo1Reachable']) {
      expect(record.state).not.toHaveProperty(key);
    }
    expect(JSON.stringify(record)).not.toContain('secret');
  });

  it.each([
    ['version 2 without apiMode', { state: { theme: 'light', vantoApiKey: 'old', providerKeys: [{}] }, version: 2 },
      { theme: 'light', apiMode: 'vanto-credits', useProxy: true, vantoApiKey: '', providerKeys: [] }],
    ['version 4 with language', { state: { language: 'nb', currency: 'eur' }, version: 4 }, { language: 'en', currency: 'eur' }],
    ['version 5 holding a secret and the language', { state: { vantoApiKey: 'x', language: 'nb', demoMode: true }, version: 5 },
      { vantoApiKey: '', language: 'en', demoMode: true }],
    ['a state that is not an object', { state: 'junk', version: 3 }, { theme: 'dark' }],
  ])('loads %s', async (_name, record, expected) => {
    await loadStored(record);
    expect(state()).toMatchObject(expected);
  });
});

describe('actions', () => {
  it('setUsdRates keeps only finite positive rates, upper-cased, over the old ones', () => {
    state().setUsdRates({ nok: 10, sek: -1 });
    expect(state().usdRates).toEqual({ NOK: 10, SEK: 9.7, DKK: 6.55, EUR: 0.88 });
    state().setUsdRates({ eur: Number.NaN });
    expect(state().usdRates.EUR).toBe(0.88);
  });

  it('setUsdToNokRate ignores 0 with one log line', () => {
    state().setUsdToNokRate(0);
    expect(state().usdToNokRate).toBe(9.25);
    expect(console.warn).toHaveBeenCalledWith('[settingsStore] setUsdToNokRate: ignoring invalid rate 0');
    state().setUsdToNokRate(10.5);
    expect(state().usdToNokRateFetchedAt).not.toBeNull();
  });

  it('buy-credits reason, rate limit stamp and sidebar groups', () => {
    state().setShowBuyCreditsModal(true);
    expect(state().buyCreditsReason).toBe('userInitiated');
    state().setShowBuyCreditsModal(false, 'x');
    expect(state().buyCreditsReason).toBeNull();
    state().setRateLimitInfo({ retryAfterSec: 3 });
    expect(state().rateLimitInfo?.setAt).toBeTypeOf('number');
    state().toggleSidebarGroup('tools');
    state().setAllSidebarGroupsCollapsed(false);
    expect(state().sidebarGroupCollapsed).toEqual({ tools: false, economy: false, reportsLogs: false });
  });

  it('setVantoApiKey mirrors the key to the credential store and deletes it when emptied', async () => {
    state().setVantoApiKey('vk');
    await until(() => creds.entries.has('VANTO_API_KEY'));
    expect(creds.entries.get('VANTO_API_KEY')).toBe('vk');
    state().setVantoApiKey('');
    await until(() => !creds.entries.has('VANTO_API_KEY'));
    expect(creds.entries.has('VANTO_API_KEY')).toBe(false);
  });

  it('provider keys: local copies only for anthropic and openai, remote calls in action order', async () => {
    const sent: string[] = [];
    host.handle('http_request', async ({ req }) => {
      sent.push(`${req.method} ${req.url.replace(SITE, '')} ${JSON.parse(req.body ?? '{}').provider ?? ''}`.trim());
      return { status: req.method === 'POST' ? 201 : 204, body: '{"provider":"openai","keyPrefix":"sk-abc","active":true}', headers: {} };
    });
    state().setAuthUrl(`${SITE}/api/auth`);
    addProviderKey('openai', 'sk-abcdefghij');
    addProviderKey('google', 'AIzaXXXXXXXX');
    removeProviderKey('openai');
    await until(() => sent.length === 3 && creds.entries.size === 1);
    expect(state().providerKeys.map((e) => [e.provider, e.keyPrefix])).toEqual([['google', 'AIzaXXXX…']]);
    expect([...creds.entries.keys()]).toEqual(['AUTH_TOKEN']);
    expect(sent.filter((r) => r.includes('openai'))).toEqual([
      'POST /api/me/provider-keys openai',
      'DELETE /api/me/provider-keys/openai',
    ]);
    expect(sent).toContain('POST /api/me/provider-keys google');
  });

  it('forgetting the provider keys drops the remote calls still waiting their turn', async () => {
    const sent: string[] = [];
    let release: () => void = () => {};
    host.handle('http_request', ({ req }) => {
      sent.push(`${req.method} ${req.url.replace(SITE, '')}`);
      return new Promise((resolve) => (release = () => resolve({ status: 201, body: '{}', headers: {} })));
    });
    state().setAuthUrl(`${SITE}/api/auth`);
    // A provider of its own: an earlier test may leave its provider's queue waiting on a gone host.
    addProviderKey('anthropic', 'sk-ant-first');
    await until(() => sent.length === 1);
    updateProviderKey('anthropic', 'sk-ant-second');
    await forgetProviderKeyCopies();
    release();
    await settle();
    expect(sent).toEqual(['POST /api/me/provider-keys']);
    expect(state().providerKeys).toEqual([]);
    expect([...creds.entries.keys()]).toEqual(['AUTH_TOKEN']);
  });

  it('syncProviderKeysFromRO1 puts remote keys first and creates local-only ones remotely', async () => {
    state().setAuthUrl(`${SITE}/api/auth`);
    useSettingsStore.setState({ providerKeys: [{ provider: 'anthropic', key: 'sk-ant-123456', active: true, keyPrefix: 'x' }] });
    host.handle('http_request', ({ req }) =>
      req.method === 'GET'
        ? { status: 200, body: '{"Keys":[{"Provider":"openai","KeyPrefix":"sk-op","Active":true}]}', headers: {} }
        : { status: 201, body: '{"provider":"anthropic","keyPrefix":"sk-ant-1"}', headers: {} },
    );
    expect(await syncProviderKeysFromRO1()).toBe(true);
    expect(state().providerKeys).toEqual([
      { provider: 'openai', key: '', active: true, keyPrefix: 'sk-op', lastTestedAt: null, lastTestStatus: null, syncedFromRemote: true },
      { provider: 'anthropic', key: 'sk-ant-123456', active: true, keyPrefix: 'sk-ant-1', lastTestedAt: null, lastTestStatus: null, syncedFromRemote: true },
    ]);
  });

  it('hydrateSecretsFromKeychain reads the product key and both provider forms', async () => {
    creds.entries.set('VANTO_API_KEY', 'vk');
    creds.entries.set('PROVIDER_API_KEY_ANTHROPIC', 'sk-ant-plain');
    creds.entries.set('PROVIDER_API_KEY_OPENAI', '{"k":"sk-op","a":false}');
    useSettingsStore.setState({ providerKeys: [{ provider: 'google', key: 'g', active: true, keyPrefix: 'g' }] });
    await hydrateSecretsFromKeychain();
    expect(state().vantoApiKey).toBe('vk');
    expect(state().providerKeys.map((e) => [e.provider, e.key, e.active])).toEqual([
      ['anthropic', 'sk-ant-plain', true],
      ['openai', 'sk-op', false],
    ]);
  });
});

describe('account-site links', () => {
  beforeEach(() => state().setAuthUrl(`${SITE}/api/auth`));

  it.each([
    [`${SITE}/api/auth`, SITE],
    ['', 'https://quorlan.example'],
    ['not a url', 'https://quorlan.example'],
  ])('siteOrigin of %j is %s', (authUrl, origin) => {
    state().setAuthUrl(authUrl);
    expect(siteOrigin()).toBe(origin);
  });

  it.each([
    ['https://x.example', true],
    ['mailto:a@b.example', true],
    ['javascript:alert(1)', false],
    ['file:///etc/passwd', false],
    ['nonsense', false],
  ])('isSafeUrlScheme(%s) is %s', (url, safe) => {
    expect(isSafeUrlScheme(url)).toBe(safe);
  });

  it.each([
    [`${SITE}/Customer/Billing?culture=x`, `${SITE}/Customer/Billing?culture=en-US&theme=dark`],
    [`${SITE}/Account/Register`, `${SITE}/Account/Register?culture=en-US&theme=dark&app=TVK`],
    [`${SITE}/register`, `${SITE}/register?culture=en-US&theme=dark&app=TVK`],
    [`${SITE}/registered`, `${SITE}/registered?culture=en-US&theme=dark`],
    ['https://127.0.0.1:9999/Customer/Billing', 'https://127.0.0.1:9999/Customer/Billing'],
    ['https://other.example/register', 'https://other.example/register'],
    ['not a url', 'not a url'],
  ])('decorateSiteUrl(%s)', (url, expected) => {
    expect(decorateSiteUrl(url)).toBe(expected);
  });

  it('openExternal opens a site path decorated, and refuses an unsafe scheme', async () => {
    host.handle('plugin:shell|open', () => null);
    state().setLanguage('nb');
    await openExternal('/Customer/Billing');
    await openExternal('javascript:alert(1)');
    expect(host.callsOf('plugin:shell|open')).toEqual([{ path: `${SITE}/Customer/Billing?culture=nb-NO&theme=dark` }]);
    expect(console.warn).toHaveBeenCalledWith('[urls] refusing to open unsafe URL scheme:', 'javascript:alert(1)');
  });

  it('openExternal falls back to a new browsing context when the shell fails', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    await openExternal('https://x.example/a');
    expect(open).toHaveBeenCalledWith('https://x.example/a', '_blank');
  });

  it('openQuorlanUserLink opens the logout page with ReturnUrl and tvkUser', async () => {
    host.handle('plugin:shell|open', () => null);
    state().setUserEmail('a+b@x.example');
    await openQuorlanUserLink('/Customer/Billing');
    expect(host.callsOf('plugin:shell|open')).toEqual([
      { path: `${SITE}/Account/Logout?ReturnUrl=%2FCustomer%2FBilling&tvkUser=a%2Bb%40x.example&culture=en-US&theme=dark` },
    ]);
  });
});
