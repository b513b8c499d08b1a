import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { __resetBillingSettingsForTests } from '../data/billing/billingSettings';
import { getDb } from '../data/db/database';
import { DEFAULT_SETTINGS, useSettingsStore } from '../data/settings/settingsStore';
import { translate } from '../shared/i18n/i18n';
import { installAuthHost, type AuthHost } from '../test/authTestKit';
import { answer } from '../test/dataHost';
import { putAutoTopup } from './api/accountSettings';
import { autoTopupErrorText, AutoTopupSettings } from './billing/AutoTopupSettings';
import { SettingsView } from './SettingsView';
import { filterModels, type ModelFilter } from './tabs/ModelPreferencesSettings';
import type { ModelEntry } from '../models/lib/modelEntries';

let data: AuthHost;
const t = (key: string) => translate('en', key);
const outboxRows = () => data.sqlite.raw.prepare('SELECT * FROM outbox').all() as { kind: string; body: string }[];

beforeEach(async () => {
  data = installAuthHost({ AUTH_TOKEN: 'at' });
  __resetBillingSettingsForTests();
  useSettingsStore.setState({ ...DEFAULT_SETTINGS, isConnectedToQuorlan: true, welcomeCompleted: true });
  await getDb();
  for (const method of ['warn', 'error', 'debug'] as const) vi.spyOn(console, method).mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  data.sqlite.close();
});

function Where() {
  const l = useLocation();
  return <output data-testid="where">{l.pathname + l.search}</output>;
}

function renderSettings(entry: string) {
  return render(
    <MemoryRouter initialEntries={[entry]}>
      <Routes>
        <Route path="/settings" element={<SettingsView />} />
        <Route path="*" element={null} />
      </Routes>
      <Where />
    </MemoryRouter>,
  );
}

describe('settings tabs', () => {
  it.each([
    ['/settings', 'settings-tab-billing', '/settings'],
    ['/settings?tab=notifications', 'settings-tab-notifications', '/settings?tab=notifications'],
    ['/settings?tab=models', 'settings-tab-models', '/settings?tab=models'],
    ['/settings?tab=xyz', 'settings-tab-billing', '/settings?tab=xyz'],
    ['/settings?tab=account', null, '/profile'],
    ['/settings?tab=api-mode', null, '/settings/providers'],
  ])('%s shows %s at %s', async (entry, tab, where) => {
    renderSettings(entry);
    await waitFor(() => expect(screen.getByTestId('where').textContent).toBe(where));
    if (tab) expect(screen.getByTestId(tab)).toBeInTheDocument();
  });

  it('keeps the tab on an invalid name and switches on a valid one', async () => {
    renderSettings('/settings?tab=agent');
    expect(screen.getByTestId('settings-tab-agent')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('tab', { name: t('settings.menuAppearance') }));
    await screen.findByTestId('settings-tab-appearance');
  });

  it('a refused payment-method switch leaves the mode and says so', async () => {
    data.routes['/api/me/customer-type'] = () => answer(500, '{}');
    renderSettings('/settings');
    fireEvent.click(await screen.findByRole('button', { name: t('billing.switchToApiCta') }));
    await screen.findByText(t('billing.paymentMethodError'));
    expect(useSettingsStore.getState().apiMode).toBe('vanto-credits');
  });
  it('switching to credits with an empty balance offers to buy credits', async () => {
    data.routes['/api/me/billing-settings'] = () => answer(200, JSON.stringify({ customer_type: 'api' }));
    data.routes['/api/me/customer-type'] = () => answer(200, '{}');
    useSettingsStore.setState({ creditBalance: 0, apiMode: 'own-key' });
    renderSettings('/settings');
    fireEvent.click(await screen.findByRole('button', { name: t('billing.switchToCreditCta') }));
    fireEvent.click(await screen.findByRole('button', { name: t('billing.switchNextStepBuyCredits') }));
    expect(screen.getByText(t('billing.switchSuccessCreditEmpty'))).toBeInTheDocument();
    expect(useSettingsStore.getState()).toMatchObject({ apiMode: 'vanto-credits', showBuyCreditsModal: true, buyCreditsReason: 'lowBalance' });
  });
});

describe('auto top-up', () => {
  it.each([
    [{ ok: false, status: 400, error: 'no_prior_purchase', message: 'x' }, t('billing.autoTopup.errorNoPriorPurchase')],
    [{ ok: false, status: 0, error: 'no_token' }, t('billing.autoTopup.errorAuth')],
    [{ ok: false, status: 401, message: 'nope' }, t('billing.autoTopup.errorAuth')],
    [{ ok: false, status: 404, message: 'gone' }, t('billing.autoTopup.errorEndpointMissing')],
    [{ ok: false, status: 0, error: 'network_queued' }, t('billing.autoTopup.errorNetwork')],
    [{ ok: false, status: 503, message: 'Try later' }, 'Try later'],
    [{ ok: false, status: 502 }, `${t('billing.autoTopup.error')} (HTTP 502)`],
  ])('error line for %j', (result, text) => {
    expect(autoTopupErrorText(result, t)).toBe(text);
  });

  it('a non-positive trigger shows the billing default and logs one line', async () => {
    data.routes['/api/me/autotopup'] = () => answer(200, JSON.stringify({ Enabled: false, TriggerUsd: 0 }));
    data.routes['/api/me/billing-settings'] = () => answer(200, JSON.stringify({ autotopup_trigger_usd: 7, autotopup_amount_usd: 25 }));
    render(<MemoryRouter><AutoTopupSettings /></MemoryRouter>);
    await screen.findByText(/When your balance drops below 7\.0000 USD, we automatically buy 25\.0000 USD/);
    const lines = vi.mocked(console.warn).mock.calls.filter((c) => String(c[0]).startsWith('[AutoTopupSettings]'));
    expect(lines).toEqual([['[AutoTopupSettings] RO1 returned non-positive triggerUsd=0; using billing-settings default 7']]);
  });

  it('is absent when the site does not answer', async () => {
    data.routes['/api/me/autotopup'] = () => answer(404, '{}');
    render(<MemoryRouter><AutoTopupSettings /></MemoryRouter>);
    await waitFor(() => expect(data.requestsTo('/api/me/autotopup')).toHaveLength(1));
    // Shown while the answer is on its way, gone once it is a 404.
    await waitFor(() => expect(screen.queryByTestId('auto-topup')).toBeNull());
  });

  it('queues failures that may pass, one row, and a direct success drops it', async () => {
    data.routes['/api/me/autotopup'] = () => answer(503, JSON.stringify({ message: 'Try later' }));
    expect(await putAutoTopup(true)).toEqual({ ok: false, status: 503, error: undefined, message: 'Try later' });
    await putAutoTopup(true);
    expect(outboxRows()).toMatchObject([{ kind: 'autotopup', body: '{"enabled":true}' }]);

    data.routes['/api/me/autotopup'] = () => answer(401, '{}');
    await putAutoTopup(false);
    expect(outboxRows()).toHaveLength(1);

    data.routes['/api/me/autotopup'] = () => answer(200, '{}');
    expect(await putAutoTopup(false)).toEqual({ ok: true, status: 200 });
    expect(outboxRows()).toEqual([]);
  });

  it('the panel shows the service message and turns the switch on a success', async () => {
    let next = answer(503, JSON.stringify({ message: 'Try later' }));
    data.routes['/api/me/autotopup'] = (req) => (req.method === 'GET' ? answer(200, '{"enabled":false,"trigger_usd":5}') : next);
    render(<MemoryRouter><AutoTopupSettings /></MemoryRouter>);
    const on = await screen.findByRole('button', { name: t('billing.autoTopup.toggleOn') });
    await waitFor(() => expect(on).toBeEnabled());
    fireEvent.click(on);
    await screen.findByText('Try later');
    next = answer(200, '{}');
    await waitFor(() => expect(on).toBeEnabled());
    fireEvent.click(on);
    await screen.findByRole('button', { name: t('billing.autoTopup.toggleOff') });
    expect(screen.getByText(t('billing.autoTopup.saved'))).toBeInTheDocument();
  });
});

describe('notifications', () => {
  it('a missing endpoint shows the defaults, disabled, with the notice', async () => {
    renderSettings('/settings?tab=notifications');
    await screen.findByText(t('notifications.endpointMissing'));
    const switches = screen.getAllByRole('switch');
    expect(switches.map((s) => s.getAttribute('aria-checked'))).toEqual(['true', 'true', 'true', 'false']);
    expect(switches.every((s) => (s as HTMLButtonElement).disabled)).toBe(true);
    expect(screen.getByRole('button', { name: t('notifications.saveButton') })).toBeDisabled();
  });

  it('saves all four switches', async () => {
    data.routes['/api/me/notification-preferences'] = () => answer(200, JSON.stringify({ emailWarn: false }));
    renderSettings('/settings?tab=notifications');
    const bonus = await screen.findByRole('switch', { name: t('notifications.bonusHalfTitle') });
    fireEvent.click(bonus);
    fireEvent.click(screen.getByRole('button', { name: t('notifications.saveButton') }));
    await screen.findByText(t('notifications.saved'));
    const put = data.requestsTo('/api/me/notification-preferences').find((r) => r.method === 'PUT');
    expect(JSON.parse(put!.body!)).toEqual({ emailWarn: false, emailCritical: true, emailEmpty: true, emailBonusHalfBurned: true });
  });
});

describe('model list of the models tab', () => {
  const entry = (id: string, providerKey: string, over: Partial<ModelEntry> = {}): ModelEntry => ({
    id, name: id.toUpperCase(), provider: providerKey, providerKey, inputPricePer1k: 0, outputPricePer1k: 0, available: true, categories: [], ...over,
  });
  const models = [
    entry('gpt', 'openai', { categories: ['code'] }),
    entry('claude', 'anthropic'),
    entry('old', 'openai', { available: false }),
  ];
  const base: ModelFilter = { allowedIds: null, apiMode: 'vanto-credits', providerKeys: [], category: null, search: '', hideHidden: false, preferences: [] };
  const hidden = { modelId: 'claude', isHidden: true, isFavorite: false, sortOrder: null, lastUsedUtc: null };

  it.each([
    ['available ones', {}, ['gpt', 'claude']],
    ['the allowed list', { allowedIds: ['claude'] }, ['claude']],
    ['an empty allowed list keeps all', { allowedIds: [] }, ['gpt', 'claude']],
    ['own-key without an active key: none', { apiMode: 'own-key', providerKeys: [{ provider: 'openai', active: false }] }, []],
    ['own-key with an active key', { apiMode: 'own-key', providerKeys: [{ provider: 'openai', active: true }] }, ['gpt']],
    ['a category', { category: 'code' }, ['gpt']],
    ['a search on name, any case', { search: '  ClAu ' }, ['claude']],
    ['hidden dropped when asked', { hideHidden: true, preferences: [hidden] }, ['gpt']],
    ['hidden kept otherwise', { preferences: [hidden] }, ['gpt', 'claude']],
  ] as [string, Partial<ModelFilter>, string[]][])('%s', (_name, change, ids) => {
    expect(filterModels(models, { ...base, ...change }).map((m) => m.id)).toEqual(ids);
  });
});
