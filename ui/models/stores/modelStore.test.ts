import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { saveModels } from '../../data/access/modelCache';
import { getDb } from '../../data/db/database';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../data/settings/settingsStore';
import { answer, installDataHost, type DataHost } from '../../test/dataHost';
import type { ApiRequest, ApiResponse } from '../../bridge/host';
import { fetchAllowedModels } from '../api/allowedModels';
import { pollCatalogVersion, startCatalogVersionPolling, stopCatalogVersionPolling } from '../api/catalogVersionPoller';
import { TEST_CATALOG } from '../../test/testCatalog';
import { INITIAL_MODEL_STATE, useModelStore } from './modelStore';
import { resetModuleStates } from '../../shared/state/moduleState';

let data: DataHost;
let routes: Record<string, (req: ApiRequest) => ApiResponse>;

beforeEach(async () => {
  data = installDataHost({ AUTH_TOKEN: 'access-1' });
  await getDb();
  useSettingsStore.setState({ authUrl: 'https://quorlan.example/api/auth', creditBalance: 5 });
  resetModuleStates('catalog', 'allowedModels');
  routes = {};
  data.respond = (req) => {
    const path = new URL(req.url).pathname;
    return routes[path]?.(req) ?? answer(404);
  };
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'debug').mockImplementation(() => {});
});
afterEach(() => {
  stopCatalogVersionPolling();
  useModelStore.setState(INITIAL_MODEL_STATE);
  useSettingsStore.setState(DEFAULT_SETTINGS);
  vi.restoreAllMocks();
  data.sqlite.close();
});

const catalogOk = () => answer(200, JSON.stringify(TEST_CATALOG));

describe('loadModels', () => {
  it('maps the catalogue and writes it to the models table', async () => {
    routes['/api/catalog/v1/bootstrap'] = catalogOk;
    await useModelStore.getState().loadModels();
    const s = useModelStore.getState();
    expect(s.isLoaded).toBe(true);
    expect(s.models.find((m) => m.id === 'claude-sonnet')).toEqual({
      id: 'claude-sonnet', name: 'Claude Sonnet', provider: 'Anthropic', providerKey: 'anthropic', inputPricePer1k: 0.003,
      outputPricePer1k: 0.015, available: true, categories: [], tier: 'premium', contextWindow: 200000,
    });
    expect(data.sqlite.raw.prepare('SELECT id, available FROM models ORDER BY id').all()).toEqual([
      { id: 'claude-old', available: 0 }, { id: 'claude-sonnet', available: 1 }, { id: 'gpt-4o-mini', available: 1 }, { id: 'vanto-auto', available: 1 },
    ]);
  });

  it('falls back to the table when the catalogue is unreachable', async () => {
    await saveModels([{ id: 'm1', name: 'M1', provider: 'OpenAI', provider_key: 'openai', input_price_per_1k: 1, output_price_per_1k: 2, available: true }]);
    const written = (data.sqlite.raw.prepare('SELECT updated_at FROM models').get() as { updated_at: string }).updated_at;
    routes['/api/catalog/v1/bootstrap'] = () => answer(503);
    await useModelStore.getState().loadModels();
    expect(useModelStore.getState()).toMatchObject({
      isLoaded: true,
      lastFetched: written,
      models: [{ id: 'm1', name: 'M1', provider: 'OpenAI', providerKey: 'openai', inputPricePer1k: 1, outputPricePer1k: 2, available: true }],
    });
  });

  it('ends loaded and empty with neither source', async () => {
    await useModelStore.getState().loadModels();
    expect(useModelStore.getState()).toMatchObject({ isLoaded: true, models: [] });
  });
});

describe('preferences', () => {
  it('creates a new preference from a partial and sends it without an order', async () => {
    useModelStore.getState().setPreference('gpt-4o-mini', { isFavorite: true });
    expect(useModelStore.getState().getPreference('gpt-4o-mini')).toEqual({
      modelId: 'gpt-4o-mini', isHidden: false, isFavorite: true, sortOrder: null, lastUsedUtc: null,
    });
    await vi.waitFor(() => expect(data.requests).toHaveLength(1));
    expect(JSON.parse(data.requests[0]!.body!)).toEqual({ app: 'tvk', preferences: [{ model_id: 'gpt-4o-mini', is_hidden: false, is_favorite: true }] });
  });

  it('changes only the given fields of an existing preference; a null order counts as given', () => {
    useModelStore.setState({ preferences: [{ modelId: 'a', isHidden: true, isFavorite: true, sortOrder: 2, lastUsedUtc: 'x' }] });
    useModelStore.getState().setPreference('a', { sortOrder: null });
    expect(useModelStore.getState().preferences).toEqual([{ modelId: 'a', isHidden: true, isFavorite: true, sortOrder: null, lastUsedUtc: 'x' }]);
  });

  it('loads preferences, and a failed load empties them', async () => {
    routes['/api/me/model-preferences'] = () => answer(200, JSON.stringify({ preferences: [{ model_id: 'a', is_favorite: true }] }));
    await useModelStore.getState().loadPreferences();
    expect(useModelStore.getState().preferences.map((p) => p.modelId)).toEqual(['a']);
    routes['/api/me/model-preferences'] = () => answer(500);
    await useModelStore.getState().loadPreferences();
    expect(useModelStore.getState().preferences).toEqual([]);
  });
});

describe('displayable models with the allowed list', () => {
  it('shows models the account may not use as disabled, with their reasons', async () => {
    routes['/api/catalog/v1/bootstrap'] = catalogOk;
    routes['/api/me/allowed-models'] = () =>
      answer(200, JSON.stringify({ filtered_by: 'credit', models: [{ id: 'gpt-4o-mini' }, { id: 'claude-sonnet', availableForUser: false, unavailable_reason: 'no_provider_key' }] }));
    await useModelStore.getState().loadModels();
    await useModelStore.getState().loadAllowedModels();
    const list = useModelStore.getState().getDisplayableModels();
    expect(list.map((m) => [m.id, m.disabledReason ?? null])).toEqual([
      ['gpt-4o-mini', null],
      ['claude-old', 'not-allowed-for-customer-type'],
      ['claude-sonnet', 'no-provider-key'],
      ['vanto-auto', 'not-allowed-for-customer-type'],
    ]);
    expect(useModelStore.getState().getAvailableModels().map((m) => m.id)).toEqual(['gpt-4o-mini', 'claude-sonnet', 'vanto-auto']);
  });
});

describe('catalogue-version poller', () => {
  const version = (v: string) => () => answer(200, JSON.stringify({ version: v }));

  it('remembers the first version, and on a change drops both caches and reloads allowed models then models', async () => {
    routes['/api/catalog/v1/bootstrap'] = catalogOk;
    routes['/api/me/allowed-models'] = () => answer(200, '{"allowedModelIds":["a"]}');
    await fetchAllowedModels();
    routes['/api/catalog/v1/version'] = version('1');
    await pollCatalogVersion();
    await pollCatalogVersion();
    expect(data.requests.map((r) => new URL(r.url).pathname)).toEqual([
      '/api/me/allowed-models', '/api/catalog/v1/version', '/api/catalog/v1/version',
    ]);
    expect(data.requests[1]).toEqual({ url: 'https://quorlan.example/api/catalog/v1/version', method: 'GET', headers: { Accept: 'application/json' }, body: null });

    routes['/api/catalog/v1/version'] = version('2');
    // The poll stays busy until its reload has ended; the next test must not find it busy.
    const loadModels = useModelStore.getState().loadModels;
    let reloaded!: () => void;
    const reload = new Promise<void>((r) => (reloaded = r));
    useModelStore.setState({ loadModels: () => loadModels().then(reloaded) });
    startCatalogVersionPolling();
    await reload;
    await new Promise((r) => setTimeout(r, 0));
    useModelStore.setState({ loadModels });
    expect(useModelStore.getState().isLoaded).toBe(true);
    const paths = data.requests.slice(3).map((r) => new URL(r.url).pathname);
    expect(paths).toEqual(['/api/catalog/v1/version', '/api/me/allowed-models', '/api/catalog/v1/bootstrap']);
  });

  it('after a stop, the first version seen is only remembered again', async () => {
    routes['/api/catalog/v1/version'] = version('1');
    await pollCatalogVersion();
    stopCatalogVersionPolling();
    routes['/api/catalog/v1/version'] = version('2');
    await pollCatalogVersion();
    expect(data.requests).toHaveLength(2);
  });

  it.each([
    ['a failed status', () => answer(500)],
    ['no version', () => answer(200, '{"version":""}')],
    ['a body that is not JSON', () => answer(200, 'x')],
  ])('ends silently for %s', async (_n, respond) => {
    routes['/api/catalog/v1/version'] = respond;
    await expect(pollCatalogVersion()).resolves.toBeUndefined();
    expect(console.warn).not.toHaveBeenCalled();
  });
});
