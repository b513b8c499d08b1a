import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../data/settings/settingsStore';
import { answer, installDataHost, type DataHost } from '../../test/dataHost';
import {
  fetchAllowedModels,
  fetchAllowedModelsRich,
  getCachedAllowedModels,
  groupByProvider,
  invalidateAllowedModels,
  normaliseAllowedModels,
  type AllowedModelRich,
} from './allowedModels';
import { fetchModelPreferences, normaliseModelPreference, saveModelPreferences, touchModel } from './modelPreferences';
import { resetModuleStates } from '../../shared/state/moduleState';

let data: DataHost;
const SITE = 'https://quorlan.example';

beforeEach(() => {
  data = installDataHost({ AUTH_TOKEN: 'access-1' });
  useSettingsStore.setState({ authUrl: `${SITE}/api/auth` });
  resetModuleStates('allowedModels');
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'debug').mockImplementation(() => {});
});
afterEach(() => {
  useSettingsStore.setState(DEFAULT_SETTINGS);
  vi.useRealTimers();
  vi.restoreAllMocks();
  data.sqlite.close();
});

const meta = (id: string, availableForUser = true, unavailableReason: string | null = null, isDeprecated = false) => ({
  id, availableForUser, unavailableReason, isDeprecated,
});

describe('normaliseAllowedModels', () => {
  it.each([
    ['allowedModelIds', { allowedModelIds: ['a', 2, 'b'], filteredBy: 'credit' }, { allowedModelIds: ['a', 'b'], filteredBy: 'credit', meta: {} }],
    ['filtered_by when filteredBy is empty', { allowedModelIds: [], filteredBy: '', filtered_by: 'api' }, { allowedModelIds: [], filteredBy: 'api', meta: {} }],
    ['an empty models list', { models: [] }, { allowedModelIds: [], filteredBy: '', meta: {} }],
    ['models as texts', { models: ['a', 'b'] }, { allowedModelIds: ['a', 'b'], filteredBy: '', meta: { a: meta('a'), b: meta('b') } }],
    [
      'models as objects',
      { filtered_by: 'credit', models: [{ id: 'a' }, { id: 'b', available_for_user: false, unavailable_reason: 'no_provider_key' }, { id: 'c', availableForUser: false, isDeprecated: true, unavailableReason: '' }] },
      { allowedModelIds: ['a'], filteredBy: 'credit', meta: { a: meta('a'), b: meta('b', false, 'no_provider_key'), c: meta('c', false, null, true) } },
    ],
    ['neither list', { ids: ['a'] }, null],
    ['not an object', ['a'], null],
  ])('%s', (_n, reply, expected) => {
    expect(normaliseAllowedModels(reply)).toEqual(expected);
  });

  it('takes texts and objects from a mixed list and logs the counts', () => {
    expect(normaliseAllowedModels({ models: ['a', { id: 'b' }, 3, { name: 'x' }] })?.allowedModelIds).toEqual(['a', 'b']);
    expect(console.warn).toHaveBeenCalledWith('[allowedModels] mixed element shapes; parsed 2/4');
  });
});

describe('fetchAllowedModels', () => {
  it('asks with the token, caches a result for five minutes, and keeps it readable when stale', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    data.respond = () => answer(200, JSON.stringify({ allowedModelIds: ['a'] }));
    expect(await fetchAllowedModels()).toEqual({ allowedModelIds: ['a'], filteredBy: '', meta: {} });
    expect(data.requests[0]).toEqual({
      url: `${SITE}/api/me/allowed-models?app=tvk`, method: 'GET', headers: { Authorization: 'Bearer access-1', Accept: 'application/json' }, body: null,
    });
    await fetchAllowedModels();
    expect(data.requests).toHaveLength(1);
    vi.setSystemTime(Date.now() + 300_001);
    data.respond = () => answer(500);
    expect(await fetchAllowedModels()).toBeNull();
    expect(getCachedAllowedModels()?.allowedModelIds).toEqual(['a']);
    invalidateAllowedModels();
    expect(getCachedAllowedModels()).toBeNull();
  });

  it.each([
    ['404, silently, and not cached', () => answer(404), null],
    ['another status', () => answer(503), '[allowedModels] /api/me/allowed-models returned 503'],
    ['a body that is not JSON', () => answer(200, 'nope'), '[allowedModels] parse error, treating as no filter:'],
    ['an unknown shape', () => answer(200, '{"x":1}'), '[allowedModels] no recognisable id field in response (expected allowedModelIds or models); treating as no filter'],
    ['a failed command', () => { throw 'http_request: send failed'; }, '[allowedModels] fetch error:'],
  ])('gives no filter for %s', async (_n, respond, log) => {
    data.respond = respond as never;
    expect(await fetchAllowedModels()).toBeNull();
    if (log) expect((console.warn as any).mock.calls[0][0]).toBe(log);
    else expect(console.warn).not.toHaveBeenCalled();
    await fetchAllowedModels();
    expect(data.requests).toHaveLength(2);
  });

  it('makes no request without a token', async () => {
    data.creds.entries.clear();
    expect(await fetchAllowedModels()).toBeNull();
    expect(data.requests).toEqual([]);
  });
});

describe('fetchAllowedModelsRich', () => {
  it('maps snake and camel members with their defaults', async () => {
    data.respond = () =>
      answer(200, JSON.stringify({
        models: [
          { id: 'a', provider_id: 'p', providerName: 'P', provider_type: 'proxy', inputPricePer1kUsd: 0.1, supports_vision: true, sort_order: 2 },
          { id: 'b', providerId: 'p', provider_type: 'other' },
          { id: 'c' },
          'text',
        ],
        customer_type: 'API',
        fetched_at: '2024-01-01T00:00:00Z',
      }));
    const list = await fetchAllowedModelsRich();
    expect(list).toMatchObject({ filtered_by: '', customer_type: 'credit', use_proxy: true, app: 'tvk', count: 2, fetched_at: '2024-01-01T00:00:00Z' });
    expect(list!.models[0]).toEqual({
      id: 'a', provider_id: 'p', provider_name: 'P', provider_type: 'proxy', display_name: 'a', description: '', input_price_per_1k_usd: 0.1,
      output_price_per_1k_usd: 0, max_context_tokens: 0, max_output_tokens: 0, tier: '', supports_streaming: false, supports_vision: true,
      supports_tool_use: false, sort_order: 2,
    });
    expect(list!.models[1]).not.toHaveProperty('provider_type');
  });

  it('caches for 30 seconds unless forced, and answers null for a failed status', async () => {
    data.respond = () => answer(200, JSON.stringify({ models: [], customer_type: 'api', use_proxy: false }));
    expect(await fetchAllowedModelsRich()).toMatchObject({ customer_type: 'api', use_proxy: false });
    await fetchAllowedModelsRich();
    expect(data.requests).toHaveLength(1);
    data.respond = () => answer(500);
    expect(await fetchAllowedModelsRich(true)).toBeNull();
    expect(data.requests).toHaveLength(2);
  });
});

describe('groupByProvider', () => {
  const m = (id: string, provider_id: string, provider_name: string, sort_order: number, provider_type?: AllowedModelRich['provider_type']) =>
    ({ id, provider_id, provider_name, display_name: id.toUpperCase(), sort_order, provider_type }) as AllowedModelRich;
  it('groups by provider, sorts models by order then name and groups by name', () => {
    const groups = groupByProvider([m('z', 'p2', 'Beta', 1), m('b', 'p1', '', 2), m('a', 'p1', 'Later', 2, 'llm'), m('c', 'p1', '', 1)]);
    expect(groups.map((g) => [g.provider_id, g.provider_name, g.type, g.models.map((x) => x.id)])).toEqual([
      ['p2', 'Beta', undefined, ['z']],
      ['p1', 'p1', 'llm', ['c', 'a', 'b']],
    ]);
  });
});

describe('model preferences', () => {
  it.each([
    [{ model_id: 'a', is_hidden: true, isFavorite: true, sort_order: 2, last_used_utc: '2024-01-01' }, { modelId: 'a', isHidden: true, isFavorite: true, sortOrder: 2, lastUsedUtc: '2024-01-01' }],
    [{ modelId: 'b', is_hidden: 'true', sortOrder: 1, lastUsedUtc: 5 }, { modelId: 'b', isHidden: false, isFavorite: false, sortOrder: 1, lastUsedUtc: null }],
    [{ model_id: '' }, null],
    [{ is_hidden: true }, null],
  ])('normalises %j', (value, expected) => expect(normaliseModelPreference(value)).toEqual(expected));

  it('loads the list with app=tvk, dropping unusable entries', async () => {
    data.respond = () => answer(200, JSON.stringify({ preferences: [{ model_id: 'a' }, { x: 1 }] }));
    expect(await fetchModelPreferences()).toEqual([{ modelId: 'a', isHidden: false, isFavorite: false, sortOrder: null, lastUsedUtc: null }]);
    expect(data.requests[0]!.url).toBe(`${SITE}/api/me/model-preferences?app=tvk`);
  });

  it.each([
    [() => answer(404), null],
    [() => answer(500), '[modelPreferences] load returned 500'],
    [() => answer(200, 'nope'), null],
    [() => { throw 'down'; }, '[modelPreferences] load network error:'],
  ])('loads an empty list on failure (%#)', async (respond, log) => {
    data.respond = respond as never;
    expect(await fetchModelPreferences()).toEqual([]);
    if (log) expect((console.warn as any).mock.calls[0][0]).toBe(log);
  });

  it('saves only well-typed members, never the last use', async () => {
    data.respond = () => answer(404);
    await saveModelPreferences([
      { modelId: 'a', isHidden: false, isFavorite: true, sortOrder: null, lastUsedUtc: '2024-01-01' },
      { modelId: '', isHidden: true, isFavorite: false, sortOrder: 1, lastUsedUtc: null },
      { modelId: 'b', isHidden: true, isFavorite: false, sortOrder: 3, lastUsedUtc: null },
    ]);
    const req = data.requests[0]!;
    expect(req).toMatchObject({ url: `${SITE}/api/me/model-preferences`, method: 'PUT' });
    expect(req.headers['Content-Type']).toBe('application/json');
    expect(JSON.parse(req.body!)).toEqual({
      app: 'tvk',
      preferences: [{ model_id: 'a', is_hidden: false, is_favorite: true }, { model_id: 'b', is_hidden: true, is_favorite: false, sort_order: 3 }],
    });
    expect(console.warn).toHaveBeenCalledWith('[modelPreferences] PUT 404 — RO1 endpoint not deployed yet');
  });

  it('touches a model with Content-Type instead of Accept and never rejects', async () => {
    data.respond = () => answer(500);
    await touchModel('a');
    expect(data.requests[0]).toEqual({
      url: `${SITE}/api/me/model-preferences/touch`, method: 'POST',
      headers: { Authorization: 'Bearer access-1', 'Content-Type': 'application/json' }, body: JSON.stringify({ app: 'tvk', model_id: 'a' }),
    });
    expect(console.warn).toHaveBeenCalledWith('[modelPreferences] touch returned 500');
    data.respond = () => { throw 'down'; };
    await expect(touchModel('a')).resolves.toBeUndefined();
  });
});
