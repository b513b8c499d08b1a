import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ApiRequest } from '../../bridge/host';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../data/settings/settingsStore';
import { translate } from '../../shared/i18n/i18n';
import { installAuthHost, type AuthHost } from '../../test/authTestKit';
import { answer } from '../../test/dataHost';
import { MyApiKeysView } from './MyApiKeysView';
import { detectKeyProvider } from './providerKeys';
import { ProviderDetailView, ProvidersView } from './ProvidersView';

let data: AuthHost;
const t = (key: string) => translate('en', key);
let keys: Record<string, unknown>[];

const keyRecord = (provider: string, over: Record<string, unknown> = {}) => ({
  provider,
  keyPrefix: 'sk-abc12…',
  active: true,
  lastTestedAt: null,
  lastTestStatus: null,
  createdAt: '2026-12-01T10:00:00Z',
  updatedAt: '2026-12-01T10:00:00Z',
  ...over,
});

const model = (id: string, provider: string) => ({ id, provider_id: provider, provider_name: provider === 'openai' ? 'OpenAI' : provider, display_name: id, provider_type: 'llm' });

beforeEach(() => {
  data = installAuthHost({ AUTH_TOKEN: 'at' });
  useSettingsStore.setState({ ...DEFAULT_SETTINGS, isConnectedToQuorlan: true });
  keys = [];
  data.routes['/api/me/provider-keys'] = () => answer(200, JSON.stringify({ keys }));
  data.routes['/api/me/allowed-models'] = () =>
    answer(200, JSON.stringify({ customer_type: 'api', models: [model('gpt-4o', 'openai'), model('claude', 'anthropic')] }));
  for (const method of ['warn', 'error', 'debug'] as const) vi.spyOn(console, method).mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  data.sqlite.close();
});

const writes = (path: string) => data.requests.filter((r) => r.method !== 'GET' && new URL(r.url).pathname === path);
const bodyOf = (r: ApiRequest | undefined) => JSON.parse(r?.body ?? 'null');

function renderAt(entry: string) {
  return render(
    <MemoryRouter initialEntries={[entry]}>
      <Routes>
        <Route path="/my-api-keys" element={<MyApiKeysView />} />
        <Route path="/settings/providers" element={<ProvidersView />} />
        <Route path="/settings/providers/:slug" element={<ProviderDetailView />} />
      </Routes>
    </MemoryRouter>,
  );
}

describe('key detection', () => {
  it.each([
    ['sk-ant-api03-abc', 'anthropic'],
    ['  SK-ANT-xyz  ', 'anthropic'],
    ['sk-proj-abc', 'openai'],
    ['AIzaSyAbc', 'google'],
    ['aizaSyAbc', null],
    ['xai-123', 'xai'],
    ['gsk_123', 'groq'],
    ['hello', null],
    ['   ', null],
  ])('%j is %s', (key, provider) => {
    expect(detectKeyProvider(key)).toBe(provider);
  });
});

describe('my API keys', () => {
  it('a new key is created, a re-pasted one replaced and made active again', async () => {
    data.routes['/api/me/provider-keys'] = (req) => {
      if (req.method === 'POST') {
        keys = [keyRecord('openai')];
        return answer(201, JSON.stringify(keys[0]));
      }
      return answer(200, JSON.stringify({ keys }));
    };
    data.routes['/api/me/provider-keys/openai'] = () => answer(200, JSON.stringify(keyRecord('openai')));
    renderAt('/my-api-keys');
    const field = await screen.findByLabelText(t('myApiKeys.modalKey'));
    fireEvent.change(field, { target: { value: ' sk-proj-first ' } });
    expect(screen.getByTestId('key-detection')).toHaveTextContent('Provider detected: OpenAI');
    fireEvent.click(screen.getByRole('button', { name: t('myApiKeys.modalSave') }));
    await screen.findByText('sk-abc12…');
    expect(bodyOf(writes('/api/me/provider-keys')[0])).toEqual({ provider: 'openai', key: 'sk-proj-first' });

    // Known to the site only: the re-paste brings it into the store, active.
    useSettingsStore.setState({ providerKeys: [] });
    fireEvent.change(screen.getByLabelText(t('myApiKeys.modalKey')), { target: { value: 'sk-proj-again' } });
    fireEvent.click(screen.getByRole('button', { name: t('myApiKeys.modalSave') }));
    await waitFor(() => expect(useSettingsStore.getState().providerKeys).toMatchObject([{ provider: 'openai', key: 'sk-proj-again', active: true }]));
    await waitFor(() => expect(screen.getByLabelText(t('myApiKeys.modalKey'))).toHaveValue(''));
    data.requests.length = 0;

    // The store believes the key is off; the re-paste turns it on everywhere.
    useSettingsStore.setState({ providerKeys: [{ provider: 'openai', key: 'sk-proj-first', active: false, keyPrefix: 'sk-proj-…' }] });
    fireEvent.change(screen.getByLabelText(t('myApiKeys.modalKey')), { target: { value: 'sk-proj-second' } });
    await waitFor(() => expect(screen.getByRole('button', { name: t('myApiKeys.modalSave') })).toBeEnabled());
    fireEvent.click(screen.getByRole('button', { name: t('myApiKeys.modalSave') }));
    await waitFor(() => expect(writes('/api/me/provider-keys/openai').length).toBeGreaterThan(0));
    expect(bodyOf(writes('/api/me/provider-keys/openai')[0])).toEqual({ key: 'sk-proj-second', active: true });
    expect(useSettingsStore.getState().providerKeys).toMatchObject([{ provider: 'openai', key: 'sk-proj-second', active: true }]);
  });

  it('a toggle sends the row\'s opposite and the store follows it, whatever the store held', async () => {
    keys = [keyRecord('openai', { active: true })];
    useSettingsStore.setState({ providerKeys: [{ provider: 'openai', key: 'sk-x', active: false, keyPrefix: 'sk-x…' }] });
    data.routes['/api/me/provider-keys/openai'] = (req) => {
      keys = [keyRecord('openai', { active: bodyOf(req).active })];
      return answer(200, JSON.stringify(keys[0]));
    };
    renderAt('/my-api-keys');
    fireEvent.click(await screen.findByRole('button', { name: t('myApiKeys.actionDeactivate') }));
    await screen.findByRole('button', { name: t('myApiKeys.actionActivate') });
    expect(writes('/api/me/provider-keys/openai').map(bodyOf)[0]).toEqual({ active: false });
    expect(useSettingsStore.getState().providerKeys[0]?.active).toBe(false);
  });

  it.each([
    [answer(500, '<html><body>Internal error</body></html>'), 'HTTP 500'],
    [answer(200, JSON.stringify({ ok: false, status: 401, message: 'Key rejected' })), 'Key rejected'],
    [answer(200, JSON.stringify({ ok: false })), t('myApiKeys.errorTest')],
    [answer(200, JSON.stringify({ ok: true })), t('myApiKeys.testOk')],
  ])('a key test answered %j shows %s', async (reply, text) => {
    keys = [keyRecord('openai')];
    data.routes['/api/me/provider-keys/openai/test'] = () => reply;
    renderAt('/my-api-keys');
    fireEvent.click(await screen.findByRole('button', { name: t('myApiKeys.actionTest') }));
    expect(await screen.findByText(text)).toBeInTheDocument();
  });

  it('delete asks first; a refusal by the site shows on the row', async () => {
    keys = [keyRecord('openai')];
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    data.routes['/api/me/provider-keys/openai'] = () => answer(500, '{}');
    renderAt('/my-api-keys');
    const del = await screen.findByRole('button', { name: t('myApiKeys.actionDelete') });
    fireEvent.click(del);
    await waitFor(() => expect(confirm).toHaveBeenCalledWith('Delete your OpenAI key? This cannot be undone.'));
    expect(writes('/api/me/provider-keys/openai')).toEqual([]);
    fireEvent.click(del);
    await screen.findByText(t('myApiKeys.errorDelete'));
  });
});

describe('providers', () => {
  it('in own-key mode with only inactive keys shows the empty state without search', async () => {
    keys = [keyRecord('openai', { active: false })];
    renderAt('/settings/providers');
    const empty = await screen.findByTestId('providers-empty-api');
    expect(within(empty).getByRole('button', { name: t('providers.addFirstProviderCta') })).toBeInTheDocument();
    expect(screen.queryByPlaceholderText(t('providers.searchPlaceholder'))).toBeNull();
  });

  it('lists only providers with an active key and filters by search', async () => {
    keys = [keyRecord('openai', { lastTestStatus: 'ok' }), keyRecord('anthropic', { active: false })];
    renderAt('/settings/providers');
    await screen.findByText('OpenAI');
    expect(screen.queryByText('anthropic')).toBeNull();
    expect(screen.getByText(t('providers.statusOk'))).toBeInTheDocument();
    fireEvent.change(screen.getByPlaceholderText(t('providers.searchPlaceholder')), { target: { value: 'zzz' } });
    expect(screen.getByText(t('providers.emptySearch'))).toBeInTheDocument();
  });

  it('a provider without models shows its id as title and the no-models text', async () => {
    renderAt('/settings/providers/mistral');
    expect(await screen.findByRole('heading', { level: 1, name: 'mistral' })).toBeInTheDocument();
    expect(screen.getByText(t('providers.detailNoModels'))).toBeInTheDocument();
  });
});
