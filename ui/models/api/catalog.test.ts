import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { answer, installDataHost, type DataHost } from '../../test/dataHost';
import type { ApiResponse } from '../../bridge/host';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../data/settings/settingsStore';
import {
  catalogBaseUrl,
  getCatalog,
  getCategories,
  getDefaultModelForProvider,
  getDefaults,
  getModel,
  getModels,
  getProviderBaseURL,
  getProviders,
  refresh,
} from './catalog';
import { TEST_CATALOG } from '../../test/testCatalog';
import { resetModuleStates } from '../../shared/state/moduleState';

let data: DataHost;
const BOOTSTRAP = 'https://quorlan.example/api/catalog/v1/bootstrap?app=tvk';
const ok = (body: unknown = TEST_CATALOG, etag?: string): ApiResponse => ({ status: 200, body: JSON.stringify(body), headers: etag ? { etag } : {} });

beforeEach(() => {
  data = installDataHost();
  useSettingsStore.setState({ authUrl: 'https://quorlan.example/api/auth' });
  resetModuleStates('catalog');
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  useSettingsStore.setState(DEFAULT_SETTINGS);
  vi.useRealTimers();
  vi.restoreAllMocks();
  data.sqlite.close();
});

describe('catalogBaseUrl', () => {
  it.each([
    ['https://quorlan.example/api/auth', 'https://quorlan.example/api/catalog/v1'],
    ['https://quorlan.example/api/auth/', 'https://quorlan.example/api/catalog/v1'],
    ['https://quorlan.example:8443/api/auth', 'https://quorlan.example:8443/api/catalog/v1'],
    ['https://other.example/sso', 'https://other.example/sso'],
    ['', 'https://quorlan.example/api/catalog/v1'],
  ])('%j → %j', (authUrl, expected) => {
    useSettingsStore.setState({ authUrl });
    expect(catalogBaseUrl()).toBe(expected);
  });
});

describe('getCatalog', () => {
  it('fetches the bootstrap without a token, keeps it fresh and answers from the cache', async () => {
    data.creds.entries.set('AUTH_TOKEN', 'tok');
    data.respond = () => ok(TEST_CATALOG, '"v1"');
    expect(await getCatalog()).toEqual(TEST_CATALOG);
    expect(await getModels()).toHaveLength(4);
    expect(data.requests).toEqual([{ url: BOOTSTRAP, method: 'GET', headers: { Accept: 'application/json' }, body: null }]);
  });

  it('revalidates a stale entry with its tag; a 304 keeps it and renews its age', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    data.respond = () => ok(TEST_CATALOG, '"v1"');
    await getCatalog();
    vi.setSystemTime(Date.now() + 900_001);
    data.respond = () => answer(304, '');
    expect(await getCatalog()).toEqual(TEST_CATALOG);
    expect(data.requests[1]!.headers).toEqual({ Accept: 'application/json', 'If-None-Match': '"v1"' });
    await getCatalog();
    expect(data.requests).toHaveLength(2);
  });

  it.each([
    ['a 500 answer', () => answer(500, 'boom'), '[catalog] bootstrap returned 500, keeping cache'],
    ['a body without models', () => ok({ providers: [], defaults: {} }), '[catalog] bootstrap parse error, keeping cache:'],
    ['a body that is not JSON', () => answer(200, '<html>'), '[catalog] bootstrap parse error, keeping cache:'],
    ['a network failure', () => { throw 'host bridge: down'; }, '[catalog] bootstrap network error:'],
  ])('%s keeps the stale entry and the next call tries again', async (_n, failure, log) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    data.respond = () => ok();
    await getCatalog();
    vi.setSystemTime(Date.now() + 900_001);
    data.respond = failure as never;
    vi.stubGlobal('fetch', vi.fn().mockRejectedValue(new TypeError('fetch failed')));
    expect(await getCatalog()).toEqual(TEST_CATALOG);
    expect(console.warn).toHaveBeenCalledWith(...(log.endsWith(':') ? [log, expect.anything()] : [log]));
    data.respond = () => ok();
    await getCatalog();
    expect(data.requests.length).toBe(3);
    vi.unstubAllGlobals();
  });

  it('keeps the cache when the models list comes back empty', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    data.respond = () => ok(TEST_CATALOG, '"v1"');
    await getCatalog();
    vi.setSystemTime(Date.now() + 900_001);
    data.respond = () => ok({ ...TEST_CATALOG, models: [] }, '"v2"');
    expect(await getCatalog()).toEqual(TEST_CATALOG);
    expect(console.warn).toHaveBeenCalledWith('[catalog] bootstrap returned empty models array, keeping cache');
    await getCatalog();
    expect(data.requests).toHaveLength(2);
  });

  it('accepts an empty models list when there is no cache', async () => {
    data.respond = () => ok({ ...TEST_CATALOG, models: [] });
    expect(await getModels()).toEqual([]);
  });

  it('answers empty lists without a catalogue', async () => {
    data.respond = () => answer(503);
    vi.stubGlobal('fetch', vi.fn());
    expect(await getCatalog()).toBeNull();
    expect([await getProviders(), await getModels(), await getCategories(), await getDefaults()]).toEqual([[], [], [], {}]);
    expect([await getModel('x'), await getProviderBaseURL('x'), await getDefaultModelForProvider('x')]).toEqual([null, null, null]);
    vi.unstubAllGlobals();
  });

  it('looks up models, base addresses and defaults', async () => {
    data.respond = () => ok();
    expect((await getModel('claude-sonnet'))?.max_output_tokens).toBe(8192);
    expect(await getProviderBaseURL('anthropic')).toBe('https://api.anthropic.com');
    expect(await getDefaultModelForProvider('vanto')).toBe('vanto-auto');
    expect(await getCategories()).toEqual(TEST_CATALOG.categories);
  });
});

describe('refresh', () => {
  it('fetches anew without the entity tag', async () => {
    data.respond = () => ok(TEST_CATALOG, '"v1"');
    await getCatalog();
    await refresh();
    expect(data.requests[1]!.headers).toEqual({ Accept: 'application/json' });
  });

  it('keeps the last good catalogue when the refresh fails', async () => {
    data.respond = () => ok();
    await getCatalog();
    data.respond = () => answer(502, 'bad gateway');
    expect(await refresh()).toEqual(TEST_CATALOG);
    expect(await getModels()).toHaveLength(4);
    expect(data.requests).toHaveLength(2);
  });
});

describe('the request fallback', () => {
  it('sends through the web view’s fetch when the bridge call fails', async () => {
    data.respond = () => {
      throw 'http_request: host not allowed';
    };
    const fetchMock = vi.fn().mockResolvedValue(new Response(JSON.stringify(TEST_CATALOG), { status: 200, headers: { ETag: '"f"' } }));
    vi.stubGlobal('fetch', fetchMock);
    expect(await getCatalog()).toEqual(TEST_CATALOG);
    expect(fetchMock).toHaveBeenCalledWith(BOOTSTRAP, { method: 'GET', headers: { Accept: 'application/json' }, body: null });
    vi.unstubAllGlobals();
  });
});
