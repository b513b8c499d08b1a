import { act, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ChatMessage } from '../../../data/chatRecords';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../../data/settings/settingsStore';
import { translate } from '../../../shared/i18n/i18n';
import type { DisplayableModel } from '../../../models/lib/modelEntries';
import { INITIAL_MODEL_STATE, useModelStore } from '../../../models/stores/modelStore';
import { INITIAL_CHAT_STATE, useChatStore } from '../../stores/chatStore';
import { BalanceChip, ConversationSavingsStrip, EnvironmentStrip } from './HeaderWidgets';
import { BudgetSlider } from './BudgetSlider';
import { resetModuleStates } from '../../../shared/state/moduleState';
import { MemoryGraph } from './MemoryGraph';
import { FOCUS_REFRESH_MS, ModelSelector } from './ModelSelector';
import { LowBalanceBanner, SWITCH_PAYMENT_PATH } from './Notices';
import { bannerLevel, bannerShown, conversationSavings, dropStep, type DragStep, type DropState } from './pageRules';
import { pickerSections } from './modelSections';

const en = (key: string) => translate('en', key);
const msg = (fields: Partial<ChatMessage>): ChatMessage =>
  ({ id: crypto.randomUUID(), convId: 'c1', role: 'assistant', content: '', ts: '2025-01-01T00:00:00Z', tokensSaved: 0, ...fields }) as ChatMessage;
const billing = vi.hoisted(() => ({ lowBalanceWarnUsd: null as number | null, lowBalanceCriticalUsd: null as number | null }));
vi.mock('../../../data/billing/billingSettings', async (real) => ({
  ...(await real<object>()),
  useBillingSettings: () => billing,
}));
const catalog = vi.hoisted(() => ({ refresh: vi.fn(async () => null) }));
vi.mock('../../../models/api/catalog', async (real) => ({ ...(await real<object>()), refresh: catalog.refresh }));
const snapshot = vi.hoisted(() => ({ next: null as null | (() => Promise<unknown>) }));
vi.mock('../../../data/billing/dashboardSnapshot', async (real) => ({
  ...(await real<object>()),
  getDashboardSnapshot: () => (snapshot.next ? snapshot.next() : new Promise(() => undefined)),
}));
const getDisplayableModels = useModelStore.getState().getDisplayableModels;

afterEach(() => {
  useChatStore.setState(INITIAL_CHAT_STATE);
  useModelStore.setState({ ...INITIAL_MODEL_STATE, getDisplayableModels });
  useSettingsStore.setState(DEFAULT_SETTINGS);
  Object.assign(billing, { lowBalanceWarnUsd: null, lowBalanceCriticalUsd: null });
  vi.restoreAllMocks();
});

describe('conversation savings', () => {
  it.each([
    ['list 0.30, charge 0.10', 3, [msg({ listpriceUsd: 0.3, customerCharge: 0.1 })]],
    ['charge 0', null, [msg({ listpriceUsd: 0.3, customerCharge: 0 })]],
    ['list 0, charge 0.10, savings 0.05', 1.5, [msg({ customerCharge: 0.1, customerSavings: 0.05 })]],
    ['a basis no larger than the charge', null, [msg({ listpriceUsd: 0.1, customerCharge: 0.1 })]],
    ['summed over messages', 3, [msg({ listpriceUsd: 0.2, customerCharge: 0.05 }), msg({ listpriceUsd: 0.1, customerCharge: 0.05 })]],
  ])('%s → multiplier %s', (_, multiplier, messages) => {
    const result = conversationSavings(messages);
    if (multiplier === null) expect(result.multiplier).toBeNull();
    else expect(result.multiplier).toBeCloseTo(multiplier, 10);
  });

  it('counts saved tokens from the field, else from the compression, and savings from the customer share, else gross', () => {
    const result = conversationSavings([
      msg({ tokensSaved: 40, originalTokens: 500, compressedTokens: 100 }),
      msg({ originalTokens: 300, compressedTokens: 200, grossSavings: 0.02 }),
      msg({ originalTokens: 100, compressedTokens: 150, grossSavings: 0.01 }),
    ]);
    expect(result).toMatchObject({ tokens: 140, savings: 0.03 });
    expect(conversationSavings([msg({ customerSavings: 0.004, grossSavings: 0.01 })]).savings).toBe(0.004);
  });

  it('shows the multiplier with two decimals, and the proxy-off notice outside proxy mode', () => {
    useChatStore.setState({ activeConversationId: 'c1', messages: [msg({ listpriceUsd: 0.3, customerCharge: 0.1, tokensSaved: 1234 })] });
    const { unmount } = render(<ConversationSavingsStrip />);
    expect(screen.getByTestId('multiplier')).toHaveTextContent('3.00×');
    expect(screen.getByTestId('savings-strip')).toHaveTextContent('+1,234');
    unmount();
    useSettingsStore.setState({ apiMode: 'own-key', useProxy: false });
    render(<ConversationSavingsStrip />);
    expect(screen.queryByTestId('multiplier')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: en('chat.enableProxy') }));
    expect(useSettingsStore.getState().apiMode).toBe('vanto-credits');
  });
});

describe('low-balance banner', () => {
  it.each([
    [5, 5, 'vanto-credits', true, true],
    [5.01, 5, 'vanto-credits', true, false],
    [1, null, 'vanto-credits', true, false],
    [1, 5, 'own-key', true, true],
    [1, 5, 'own-key', false, false],
  ])('balance %s, warning %s, mode %s, proxy %s → shown %s', (balance, warn, apiMode, useProxy, shown) => {
    expect(bannerShown({ balance, warn, apiMode, useProxy, dismissedAt: null })).toBe(shown);
  });

  it.each([
    [0, 1, 'empty'],
    [-2, 1, 'empty'],
    [0.5, 1, 'critical'],
    [1, 1, 'low'],
    [0.5, null, 'low'],
  ])('balance %s with critical %s is %s', (balance, critical, level) => {
    expect(bannerLevel(balance, critical)).toBe(level);
  });

  it('dismissed at 2.00 comes back only after rising above 4.00 and the threshold and falling back', async () => {
    Object.assign(billing, { lowBalanceWarnUsd: 5, lowBalanceCriticalUsd: 1 });
    useSettingsStore.setState({ apiMode: 'vanto-credits', creditBalance: 2 });
    render(<LowBalanceBanner />, { wrapper: MemoryRouter });
    const banner = () => screen.queryByTestId('low-balance-banner');
    expect(banner()).toHaveAttribute('data-level', 'low');
    fireEvent.click(screen.getByRole('button', { name: en('lowBalance.dismiss') }));
    for (const [balance, shown] of [[2, false], [4.5, false], [5, false], [6, false], [5, true], [0, true]] as const) {
      act(() => useSettingsStore.setState({ creditBalance: balance }));
      expect([balance, !!banner()]).toEqual([balance, shown]);
    }
    expect(banner()).toHaveAttribute('data-level', 'empty');
  });

  it('switching the payment mode opens the settings tab that does it', async () => {
    useSettingsStore.setState({ apiMode: 'vanto-credits', creditBalance: 0 });
    billing.lowBalanceWarnUsd = 5;
    let at = '';
    function Where() {
      const l = useLocation();
      at = l.pathname + l.search;
      return null;
    }
    render(
      <MemoryRouter initialEntries={['/chat']}>
        <Routes>
          <Route path="*" element={<><LowBalanceBanner /><Where /></>} />
        </Routes>
      </MemoryRouter>,
    );
    fireEvent.click(screen.getByRole('button', { name: en('lowBalance.switch') }));
    expect(at).toBe(SWITCH_PAYMENT_PATH);
  });
});

describe('model selector pop-over', () => {
  const model = (id: string, extra: Partial<DisplayableModel> = {}): DisplayableModel => ({
    id, name: id.toUpperCase(), provider: 'OpenAI', providerKey: 'openai', inputPricePer1k: 0.001, outputPricePer1k: 0.002, available: true, ...extra,
  });

  it('lists at most five recent models', () => {
    const now = Date.parse('2025-06-10T12:00:00Z');
    const ids = ['a', 'b', 'c', 'd', 'e', 'f', 'g'];
    const prefs = ids.map((modelId) => ({ modelId, isHidden: false, isFavorite: false, sortOrder: null, lastUsedUtc: '2025-06-09T12:00:00Z' }));
    const sections = pickerSections(ids.map((id) => model(id)), prefs, now);
    expect(sections.map((s) => [s.key, s.models.map((m) => m.id)])).toEqual([['recent', ['a', 'b', 'c', 'd', 'e']], ['all', ['f', 'g']]]);
  });

  it.each([
    ['all low balance', 'model-low-balance', ['low-balance', 'low-balance']],
    ['all without a key', 'model-no-key', ['no-provider-key', 'no-provider-key']],
    ['a mix of reasons', null, ['low-balance', 'no-provider-key']],
    ['one usable', null, ['low-balance', undefined]],
  ])('%s → block %s', (_, block, reasons) => {
    const models = reasons.map((r, i) => model(`m${i}`, r ? { disabledReason: r as DisplayableModel['disabledReason'] } : {}));
    useModelStore.setState({ models, getDisplayableModels: () => models });
    render(<ModelSelector />, { wrapper: MemoryRouter });
    fireEvent.click(screen.getByTestId('model-selector'));
    for (const id of ['model-low-balance', 'model-no-key']) {
      if (id === block) expect(screen.getByTestId(id)).toBeInTheDocument();
      else expect(screen.queryByTestId(id)).toBeNull();
    }
  });

  it('the buy block closes the pop-over and asks for the buy-credits dialog', () => {
    const models = [model('a', { disabledReason: 'low-balance' })];
    useModelStore.setState({ models, getDisplayableModels: () => models });
    render(<ModelSelector />, { wrapper: MemoryRouter });
    fireEvent.click(screen.getByTestId('model-selector'));
    fireEvent.click(screen.getByRole('button', { name: en('chat.modelLowBalanceBuy') }));
    expect(useSettingsStore.getState().showBuyCreditsModal).toBe(true);
    expect(screen.queryByTestId('model-low-balance')).toBeNull();
  });
});

describe('drop zone', () => {
  const run = (steps: DragStep[]) => steps.reduce<DropState>(dropStep, { depth: 0, over: false });
  const enter = (files = true): DragStep => ({ type: 'enter', files });
  const leave: DragStep = { type: 'leave' };

  it.each([
    ['in and out', false, [enter(), leave]],
    ['into a child: the parent leaves after the child enters', true, [enter(), enter(), leave]],
    ['back out of the child and the column', false, [enter(), enter(), leave, leave]],
    ['more leaves than entries', true, [enter(), leave, leave, enter()]],
    ['text, not files', false, [enter(false)]],
    ['a drop', false, [enter(), enter(), { type: 'drop' }]],
  ] as const)('%s → overlay %s', (_, over, steps) => {
    expect(run([...steps]).over).toBe(over);
  });
});

describe('memory graph', () => {
  it.each([
    ['one point', false, [{ turn: 1, memory: 100 }]],
    ['a mean that is not a number', false, [{ turn: 1, memory: Number.NaN }, { turn: 2, memory: 1 }]],
    ['two points', true, [{ turn: 1, memory: 100 }, { turn: 2, memory: 300 }]],
  ])('%s → drawn %s', (_, drawn, memoryPoints) => {
    useChatStore.setState({ memoryPoints });
    render(<MemoryGraph />);
    expect(!!screen.queryByTestId('memory-graph')).toBe(drawn);
  });
});

describe('catalogue refresh', () => {
  it('refreshes on focus at most once a minute, and at once from the pop-over, which waits while one runs', async () => {
    vi.useFakeTimers({ now: Date.parse('2025-06-10T12:00:00Z') });
    resetModuleStates('chat.catalogRefresh');
    catalog.refresh.mockClear();
    const loadModels = vi.fn(async () => undefined);
    const models = [{ id: 'a', name: 'A', provider: 'OpenAI', providerKey: 'openai', inputPricePer1k: 0.001, outputPricePer1k: 0.002, available: true }];
    useModelStore.setState({ models, loadModels, getDisplayableModels: () => models });
    render(<ModelSelector />, { wrapper: MemoryRouter });
    const focus = () => act(async () => {
      window.dispatchEvent(new Event('focus'));
    });
    await focus();
    await focus();
    expect(catalog.refresh).toHaveBeenCalledTimes(1);
    expect(loadModels).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(FOCUS_REFRESH_MS));
    await focus();
    expect(catalog.refresh).toHaveBeenCalledTimes(2);

    let finish = () => undefined as void;
    catalog.refresh.mockImplementationOnce(() => new Promise((done) => (finish = () => done(null))));
    fireEvent.click(screen.getByTestId('model-selector'));
    const button = screen.getByRole('button', { name: en('chat.refreshCatalog') });
    await act(async () => fireEvent.click(button));
    expect(button).toBeDisabled();
    await focus();
    expect(catalog.refresh).toHaveBeenCalledTimes(3);
    await act(async () => finish());
    expect(button).not.toBeDisabled();
    vi.useRealTimers();
  });
});

describe('environment strip', () => {
  it('shows dashes until there is usage, then each figure with its decimals and unit, and keeps them when a load comes back empty', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    useSettingsStore.setState({ syncFrequency: 'manual' });
    const reply = (tokensUsed: number) => async () => ({
      environment: { energyKwh: 0.0123456, waterLiters: 1.5, co2Kg: 0.01234, gpuHours: 0.01, datacenterAreaM2: 0 },
      billing: { total: { tokensUsed } },
    });
    snapshot.next = reply(0);
    render(<EnvironmentStrip />);
    const strip = screen.getByTestId('environment-strip');
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(strip.textContent).toBe(`${en('chat.totalSavedShort')}:Energy —Water —CO₂ —GPU time —`);
    snapshot.next = reply(1000);
    await act(async () => window.dispatchEvent(new Event('tvk:manual-refresh')));
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(strip.textContent).toBe(`${en('chat.totalSavedShort')}:Energy 0.012 kWhWater 1.500 LCO₂ 12.3 gGPU time 36.0 s`);
    expect(screen.getByText('12.3 g').parentElement).toHaveAttribute('title', 'CO₂: 12.3 g saved (total saved)');
    snapshot.next = reply(0);
    await act(async () => window.dispatchEvent(new Event('tvk:manual-refresh')));
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(strip).toHaveTextContent('12.3 g');
    snapshot.next = null;
    vi.useRealTimers();
  });
});

describe('balance chip and budget slider', () => {
  it.each([
    ['not signed in', false, 3, 0, null, ''],
    ['the total available decides the colour', true, 0.5, 20, 'text-vanto-success', '0.500000 USD'],
    ['the credit balance when nothing else is available', true, 0.5, 0, 'text-vanto-danger', '0.500000 USD'],
    ['between the thresholds', true, 3, 0, 'text-vanto-warning', '3.0000 USD'],
  ])('%s', (_, connected, creditBalance, totalAvailableUsd, colour, amount) => {
    Object.assign(billing, { lowBalanceWarnUsd: 5, lowBalanceCriticalUsd: 1 });
    useSettingsStore.setState({ isConnectedToQuorlan: connected, creditBalance, totalAvailableUsd });
    render(<BalanceChip />, { wrapper: MemoryRouter });
    const chip = screen.queryByTestId('balance-chip');
    if (colour === null) return expect(chip).toBeNull();
    expect(chip).toHaveTextContent(`${en('titleBar.balanceLabel')}:${amount}`);
    expect(chip!.lastElementChild).toHaveClass(colour);
  });

  it('binds the level to the chat store and speaks the level text', () => {
    render(<BudgetSlider />);
    const slider = screen.getByRole('slider');
    expect(slider).toHaveAttribute('aria-valuetext', en('chat.budgetLevel3'));
    fireEvent.change(slider, { target: { value: '5' } });
    expect(useChatStore.getState().budgetLevel).toBe(5);
    expect(slider).toHaveAttribute('title', en('chat.budgetLevel5'));
    expect(slider).toHaveAccessibleName(`${en('chat.budgetSaving')} — ${en('chat.budgetPerformance')}`);
  });
});
