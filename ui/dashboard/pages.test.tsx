import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { __resetBillingSettingsForTests } from '../data/billing/billingSettings';
import { __resetFormulasForTests } from '../data/billing/greenAiFormulas';
import type { ChatMessage } from '../data/chatRecords';
import { DEFAULT_SETTINGS, useSettingsStore } from '../data/settings/settingsStore';
import { useDisplayPrefs } from '../shared/display/displayPrefs';
import { triggerManualRefresh } from '../shared/display/refreshCadence';
import { installAuthHost, type AuthHost } from '../test/authTestKit';
import { answer } from '../test/dataHost';
import { AnalyticsView } from './AnalyticsView';
import { NO_CHAT, type ChatFigures } from './chatFigures';
import { CreditBalanceView } from './CreditBalanceView';
import { DashboardView } from './DashboardView';
import { GreenAiView } from './GreenAiView';
import { ReportsHub } from './ReportsHub';

let data: AuthHost;
const json = (o: unknown) => () => answer(200, JSON.stringify(o));

beforeEach(() => {
  __resetFormulasForTests();
  __resetBillingSettingsForTests();
  data = installAuthHost({ AUTH_TOKEN: 'at' });
  useSettingsStore.setState({ ...DEFAULT_SETTINGS, isConnectedToQuorlan: true, syncFrequency: 'manual' });
  useDisplayPrefs.setState({ language: 'en', currency: 'usd' });
  for (const m of ['warn', 'log', 'error'] as const) vi.spyOn(console, m).mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  data.sqlite.close();
});

function Where() {
  return <output data-testid="path">{useLocation().pathname}</output>;
}

function show(ui: React.ReactNode, path = '/page') {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="*" element={ui} />
      </Routes>
      <Where />
    </MemoryRouter>,
  );
}

const path = () => screen.getByTestId('path').textContent;
const historyRequests = () => data.requestsTo('/api/usage/history');

describe('DashboardView', () => {
  beforeEach(() => {
    useSettingsStore.setState({ userName: 'Ada', creditBalance: 12.5 });
    data.routes['/api/me/plan'] = json({ plan_code: 'free-plan', employee_count: 1 });
    data.routes['/api/usage/history'] = json({
      entries: [{ timestamp: '2026-03-05T09:07:00', model: 'gpt-x', tokens_input_sent: 1000, tokens_output: 500, tokens_input_saved: 9000, customer_charge_usd: 0.002 }],
      periods: [{ date: '2026-03-05', customer_charge_usd: 0.002, request_count: 1 }],
      summary: { total_tokens_used: 2_000_000, total_spent_usd: 2, total_savings_usd: 8 },
    });
  });

  it('shows the subtitle, the environment tiles of 2,000,000 tokens and a transaction row', async () => {
    show(<DashboardView />);
    expect(await screen.findByText('Ada · free-plan · 1 employee')).toBeInTheDocument();
    const tiles = screen.getByTestId('environment-tiles');
    for (const text of ['2.00 kWh', '1.44 kg', '9.22 L', '2.80 t', '12.5 mm²']) {
      expect(within(tiles).getByText((_, el) => el?.tagName === 'P' && el.textContent === text)).toBeInTheDocument();
    }
    const row = (await screen.findByText('05.03 09:07')).closest('tr')!;
    expect(within(row).getByText('1,5K')).toBeInTheDocument();
    expect(within(row).getByText('90%')).toBeInTheDocument();
    expect(screen.getByText('API keys').nextSibling).toHaveTextContent('—');
    expect(screen.getByText('Endpoint not deployed yet')).toBeInTheDocument();
    expect(screen.getAllByText('80%').length).toBeGreaterThan(0);
  });

  it('reloads the snapshot on the manual refresh and keeps it when the reload fails', async () => {
    show(<DashboardView />);
    await screen.findByText('Ada · free-plan · 1 employee');
    const before = data.requestsTo('/api/me/plan').length;
    act(() => triggerManualRefresh());
    await waitFor(() => expect(data.requestsTo('/api/me/plan').length).toBe(before + 1));
    expect(screen.getByText('Ada · free-plan · 1 employee')).toBeInTheDocument();
  });

  it('tells a failed transactions load apart from none, and shows the critical alert', async () => {
    useSettingsStore.setState({ creditBalance: 0.05 });
    data.routes['/api/me/billing-settings'] = json({ balance_critical_threshold_usd: 0.1, balance_warn_threshold_usd: 0.5 });
    data.routes['/api/usage/history'] = (req) =>
      new URL(req.url).searchParams.get('limit') === '10' ? answer(500) : answer(200, '{}');
    show(<DashboardView />);
    expect(await screen.findByText('Could not load transactions.')).toBeInTheDocument();
    expect(await screen.findByText('Critical low balance')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Buy credits now' }));
    expect(useSettingsStore.getState()).toMatchObject({ showBuyCreditsModal: true, buyCreditsReason: 'lowBalance' });
  });
});

const chatWith = (over: Partial<ChatFigures>): ChatFigures => ({ ...NO_CHAT, ...over });
const message = (over: Partial<ChatMessage>): ChatMessage =>
  ({ id: Math.random().toString(), convId: 'c1', role: 'assistant', content: '', ts: new Date().toISOString(), tokensSaved: 0, recallCount: 0, ...over }) as ChatMessage;

describe('AnalyticsView', () => {
  it('falls back to the last seven days of local messages with the warning, and asks again per period', async () => {
    data.routes['/api/usage/history'] = () => answer(503);
    const old = message({ ts: new Date(Date.now() - 20 * 86_400_000).toISOString(), tokensSaved: 1000 });
    const recent = message({ tokensSaved: 1234, customerCharge: 0.5 });
    show(<AnalyticsView chat={chatWith({ messages: [old, recent] })} />);
    expect(await screen.findByText('Could not load analytics.')).toBeInTheDocument();
    expect(screen.getByText('2,234')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Last 7 days' }));
    await waitFor(() => expect(historyRequests()).toHaveLength(2));
    expect(await screen.findByText('1,234')).toBeInTheDocument();
    const days = historyRequests().map((r) => new URL(r.url).searchParams);
    expect(days.map((q) => q.get('limit'))).toEqual(['500', '500']);
    const span = (q: URLSearchParams) => (Date.parse(q.get('to')!) - Date.parse(q.get('from')!)) / 86_400_000;
    expect(days.map(span)).toEqual([365, 7]);
  });

  it('shows the integrity strip with the sum-drift text only', async () => {
    data.routes['/api/usage/history'] = json({ entries: [{ customer_charge_usd: 1 }], summary: { _integrity: { sum_ok: false, tokens_ok: true } } });
    show(<AnalyticsView chat={NO_CHAT} />);
    const strip = await screen.findByText(/Billing data integrity notice/);
    expect(strip).toHaveTextContent('The savings split does not add up');
    expect(strip).not.toHaveTextContent('·');
  });

  it('invites the first message, which seeds the chat and opens it', async () => {
    const setPendingSeedPrompt = vi.fn();
    useSettingsStore.setState({ creditBalance: 3 });
    show(<AnalyticsView chat={chatWith({ setPendingSeedPrompt })} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Click here to send your first message' }));
    expect(setPendingSeedPrompt).toHaveBeenCalledWith({ text: expect.stringContaining('Vanto Desktop Command'), autoSend: true });
    expect(path()).toBe('/chat');
  });

  it.each([
    [{ apiMode: 'vanto-credits', isConnectedToQuorlan: false }, 'Connect your Vanto account', '/settings'],
    [{ apiMode: 'vanto-credits', creditBalance: 0 }, 'Your balance is empty', '/credit-balance'],
    [{ apiMode: 'own-key', providerKeys: [] }, 'Add an API key first', '/settings'],
  ] as const)('blocks the welcome with %j', async (state, title, target) => {
    useSettingsStore.setState(state as never);
    show(<AnalyticsView chat={NO_CHAT} />);
    expect(await screen.findByText(title)).toBeInTheDocument();
    fireEvent.click(screen.getAllByRole('button').at(-1)!);
    expect(path()).toBe(target);
  });

  it('draws the scaling proof with its plateau and percent saved', async () => {
    const memoryPoints = [100, 150, 180, 185, 186].map((memory, i) => ({ turn: i + 1, memory }));
    show(<AnalyticsView chat={chatWith({ memoryPoints })} />);
    expect(await screen.findByTestId('percent-saved')).toHaveTextContent('63%');
    expect(screen.getByText('Plateau reached at message 5')).toBeInTheDocument();
  });
});

describe('CreditBalanceView', () => {
  it('shows a negative balance as empty, in danger, and logs it', async () => {
    useSettingsStore.setState({ creditBalance: -2 });
    data.routes['/api/usage/history'] = () => answer(500);
    show(<CreditBalanceView chat={NO_CHAT} />);
    expect(screen.getByTestId('balance-value')).toHaveClass('text-vanto-danger');
    expect(screen.getByTestId('balance-gauge')).toHaveStyle({ width: '0%' });
    expect(screen.getByText('Balance is empty')).toBeInTheDocument();
    expect(screen.getByText('Balance empty — chat blocked')).toBeInTheDocument();
    expect(console.warn).toHaveBeenCalledWith('[CreditBalanceView] negative balance -2 — RO1/RO3 reconciliation may have lagged');
    expect(await screen.findByText('(local cache)')).toBeInTheDocument();
    expect(screen.getByText('Could not load usage.')).toBeInTheDocument();
  });

  it('reads the whole history, shows its figures, and refreshes profile and history together', async () => {
    useSettingsStore.setState({ creditBalance: 37.5, firstPurchaseAt: '2026-01-01' });
    data.routes['/api/usage/history'] = json({ entries: [], periods: [{ date: '2026-03-01', customer_charge_usd: 3, request_count: 4, tokens_used: 0 }], summary: { total_tokens_used: 12345 } });
    data.routes['/api/me'] = json({ credit_balance: 250 });
    show(<CreditBalanceView chat={NO_CHAT} autoTopup={<p>auto top-up here</p>} refund={<button type="button">refund here</button>} />);
    expect(await screen.findByText('12,345')).toBeInTheDocument();
    expect(screen.getByText('0.750000 USD')).toBeInTheDocument();
    expect(screen.getByText('auto top-up here')).toBeInTheDocument();
    const q = new URL(historyRequests()[0]!.url).searchParams;
    expect([q.get('from'), q.get('limit')]).toEqual(['2020-01-01', '1000']);
    fireEvent.click(screen.getByRole('button', { name: 'Refresh balance' }));
    await waitFor(() => expect(historyRequests()).toHaveLength(2));
  });

  it('says so when the balance refresh fails', async () => {
    data.routes['/api/me'] = () => answer(500);
    show(<CreditBalanceView chat={NO_CHAT} />);
    fireEvent.click(screen.getByRole('button', { name: 'Refresh balance' }));
    expect(await screen.findByText('Could not load your balance.')).toBeInTheDocument();
  });
});

describe('GreenAiView', () => {
  it('opens in the scale projection without a toggle when nothing is saved', async () => {
    show(<GreenAiView chat={NO_CHAT} />);
    expect(await screen.findByTestId('hero-co2')).toHaveTextContent('9,565.9');
    expect(screen.queryByRole('button', { name: 'Personal' })).toBeNull();
    expect(screen.getByTestId('comparison')).toHaveTextContent('14,600 kWh / år');
    expect(screen.getByTestId('comparison')).toHaveTextContent('1,314 kWh / år');
    expect(screen.getByText('91% reduction')).toBeInTheDocument();
    expect(screen.getByTestId('servers').querySelectorAll('[data-saved="true"]')).toHaveLength(3);
    expect(screen.getByTestId('servers-caption')).toHaveTextContent(/^3 \/ 16 /);
    fireEvent.change(screen.getByRole('slider', { name: /AI requests per day/ }), { target: { value: '1000000' } });
    expect(screen.getByTestId('servers').querySelectorAll('[data-saved="true"]')).toHaveLength(16);
    fireEvent.click(screen.getByRole('button', { name: 'Start a new chat' }));
    expect(path()).toBe('/chat');
  });

  it('shows personal savings in Norwegian with the service constants', async () => {
    useDisplayPrefs.setState({ language: 'nb' });
    data.routes['/api/green-ai/formulas'] = json({ formulas: { 'tokens-per-kwh': 500_000 } });
    show(<GreenAiView chat={chatWith({ totalTokensSaved: 1_000_000, conversations: [{ id: 'a', title: 'a', createdAt: '', updatedAt: '' }] })} />);
    expect(await screen.findByText('2,0000 kWh')).toBeInTheDocument();
    expect(screen.getByTestId('green-ai-view').textContent).toContain('1\u00a0000\u00a0000 tokens komprimert i 1 samtaler');
    expect(screen.getByRole('button', { name: 'Personlig' })).toHaveAttribute('aria-pressed', 'true');
    fireEvent.click(screen.getByRole('button', { name: 'I stor skala' }));
    expect(screen.getByRole('button', { name: 'I stor skala' })).toHaveAttribute('aria-pressed', 'true');
  });
});

describe('ReportsHub', () => {
  it.each([
    ['Climate Report (CSRD / ESRS E1)', '/reports/klima'],
    ['Usage Report', '/reports/total'],
    ['Model Distribution', '/reports/models'],
    ['ORVEX Savings', '/reports/orvex'],
    ['Compliance Export (XBRL)', '/reports/compliance'],
  ])('"%s" opens %s', (title, route) => {
    show(<ReportsHub />, '/reports');
    const titles = screen.getAllByRole('button').map((c) => c.querySelector('span span')?.textContent);
    expect(titles).toEqual(['Climate Report (CSRD / ESRS E1)', 'Usage Report', 'Model Distribution', 'ORVEX Savings', 'Compliance Export (XBRL)']);
    expect(screen.getAllByRole('button').every((c) => !c.hasAttribute('disabled'))).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: new RegExp(title.replace(/[()]/g, '\\$&')) }));
    expect(path()).toBe(route);
  });
});
