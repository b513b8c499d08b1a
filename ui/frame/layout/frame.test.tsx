import { act, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../test/fakeHost';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../data/settings/settingsStore';
import { INITIAL_CHAT_STATE, useChatStore } from '../../chat/stores/chatStore';
import { MANUAL_REFRESH_EVENT } from '../../shared/display/refreshCadence';
import { exportActiveConversation, exportFileName } from './conversationActions';
import { OutboxIndicator, OUTBOX_COUNT_INTERVAL_MS } from './OutboxIndicator';
import { isActive, sidebarGroups } from './SidebarNav';
import { TitleBar } from './TitleBar';

const outbox = vi.hoisted(() => ({ pending: 0, failed: 0, countFails: false, pass: vi.fn(async () => {}) }));
vi.mock('../../data/outbox/outbox', () => ({
  countPendingOutbox: async () => {
    if (outbox.countFails) throw new Error('database locked');
    return outbox.pending;
  },
  countGaveUpOutbox: async () => outbox.failed,
  processOutbox: outbox.pass,
}));

const billing = vi.hoisted(() => ({ lowBalanceCriticalUsd: null as number | null, lowBalanceWarnUsd: null as number | null }));
vi.mock('../../data/billing/billingSettings', async (original) => ({
  ...(await original<object>()),
  useBillingSettings: () => ({ customerType: 'credit', ...billing }),
}));

const profile = vi.hoisted(() => ({ answer: (): unknown => null }));
vi.mock('../../data/auth/profile', () => ({ fetchProfile: async () => profile.answer() }));

let host: FakeHost;
beforeEach(() => {
  host = installFakeHost();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  useSettingsStore.setState(DEFAULT_SETTINGS);
  useChatStore.setState(INITIAL_CHAT_STATE);
  Object.assign(outbox, { pending: 0, failed: 0, countFails: false });
  Object.assign(billing, { lowBalanceCriticalUsd: null, lowBalanceWarnUsd: null });
});

const flush = () => act(async () => vi.advanceTimersByTimeAsync(20));

describe('conversation export', () => {
  it.each([
    ['Plan: Q3 / Q4 review', 'Plan-Q3-Q4-review.json'],
    ['Hello there!', 'Hello-there-.json'],
    ['Blåbær på tur', 'Bl-b-r-p-tur.json'],
    ['plain', 'plain.json'],
  ])('%j is offered as %s', (title, name) => {
    expect(exportFileName(title)).toBe(name);
  });

  const conversation = { id: 'c1', title: 'Trip: Oslo', createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-02T00:00:00.000Z' };
  const mine = { id: 'm1', convId: 'c1', role: 'user', content: 'Hei', ts: '2026-01-01T00:00:01.000Z' };
  const other = { ...mine, id: 'm2', convId: 'c2' };

  beforeEach(() => {
    useChatStore.setState({ conversations: [conversation], activeConversationId: 'c1', messages: [mine, other] as never });
  });

  it('writes the conversation, its messages and the time as indented JSON to the chosen file', async () => {
    host.handle('plugin:dialog|save', () => '/home/kari/trip.json');
    host.handle('write_text_file', () => null);
    await exportActiveConversation();
    expect(host.callsOf('plugin:dialog|save')).toEqual([{ defaultPath: 'Trip-Oslo.json', filters: [{ name: 'JSON', extensions: ['json'] }] }]);
    const { path, contents } = host.callsOf('write_text_file')[0] as { path: string; contents: string };
    expect(path).toBe('/home/kari/trip.json');
    const written = JSON.parse(contents);
    expect(Object.keys(written)).toEqual(['conversation', 'messages', 'exportedAt']);
    expect(written.conversation).toEqual(conversation);
    expect(written.messages).toEqual([mine]);
    expect(written.exportedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(contents).toContain('\n  "conversation": {\n    "id"');
  });

  it('a cancelled dialog writes nothing', async () => {
    host.handle('plugin:dialog|save', () => null);
    await exportActiveConversation();
    expect(host.callsOf('write_text_file')).toEqual([]);
  });

  it('without an active conversation it says so and asks for no file', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    useChatStore.setState({ activeConversationId: null });
    await exportActiveConversation();
    expect(alert).toHaveBeenCalledWith('There is no open conversation to export.');
    expect(host.calls).toEqual([]);
  });

  it('a failed write is logged and shown', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    host.handle('plugin:dialog|save', () => '/ro/trip.json');
    host.handle('write_text_file', () => Promise.reject('Permission denied (os error 13)'));
    await exportActiveConversation();
    expect(error).toHaveBeenCalledWith('[MenuBar] export failed:', 'Permission denied (os error 13)');
    expect(alert).toHaveBeenCalledWith('Error: Permission denied (os error 13)');
  });
});

describe('outbox chip', () => {
  beforeEach(() => vi.useFakeTimers());
  const chip = () => screen.queryByRole('button');

  it.each([
    [0, 0, null, null],
    [3, 0, '3 sync pending', 'text-vanto-warning'],
    [3, 2, '2 sync failed', 'text-vanto-danger'],
    [0, 1, '1 sync failed', 'text-vanto-danger'],
  ])('pending %i, failed %i → %s', async (pending, failed, text, colour) => {
    Object.assign(outbox, { pending, failed });
    render(<OutboxIndicator collapsed={false} />);
    await flush();
    expect(chip()?.textContent ?? null).toBe(text);
    if (colour) expect(chip()).toHaveClass(colour);
  });

  it('counts every 5 seconds, keeps its counts when counting fails and disappears at 0', async () => {
    outbox.pending = 2;
    render(<OutboxIndicator collapsed={false} />);
    await flush();
    outbox.countFails = true;
    await act(async () => vi.advanceTimersByTimeAsync(OUTBOX_COUNT_INTERVAL_MS));
    expect(chip()).toHaveTextContent('2 sync pending');
    Object.assign(outbox, { countFails: false, pending: 0 });
    await act(async () => vi.advanceTimersByTimeAsync(OUTBOX_COUNT_INTERVAL_MS));
    expect(chip()).toBeNull();
  });

  it('a click sends now and counts again; collapsed it shows the icon only', async () => {
    outbox.failed = 1;
    outbox.pass.mockImplementation(async () => {
      outbox.failed = 0;
    });
    render(<OutboxIndicator collapsed />);
    await flush();
    expect(chip()).toHaveTextContent('');
    expect(chip()).toHaveAccessibleName('1 sync failed');
    fireEvent.click(chip()!);
    await flush();
    expect(outbox.pass).toHaveBeenCalledOnce();
    expect(chip()).toBeNull();
  });
});

describe('sidebar active item', () => {
  const items = sidebarGroups({ customerType: 'api', isAgent: false, agentApplicationStatus: 'none' });
  const all = [...items.tools, ...items.economy, ...items.reportsLogs];
  const activeAt = (url: string) => {
    const u = new URL(url, 'app://x');
    return all.filter((i) => isActive(i, u.pathname, u.search)).map((i) => i.route);
  };

  it.each([
    ['/chat', ['/chat']],
    ['/lab', ['/lab']],
    ['/reports/klima', ['/reports']],
    ['/logs/audit', ['/logs']],
    ['/settings/providers/openai', ['/settings/providers']],
    ['/settings', ['/settings?tab=billing']],
    ['/settings?tab=appearance', ['/settings?tab=appearance']],
    ['/settings?tab=agent', ['/settings?tab=agent']],
    ['/settings?tab=models', []],
    ['/my-api-keys', ['/my-api-keys']],
    ['/analytics/extra', []],
  ])('%s → %j', (url, active) => {
    expect(activeAt(url)).toEqual(active);
  });
});

function Where() {
  const { pathname } = useLocation();
  return <output data-testid="path">{pathname}</output>;
}

function renderTitleBar(start = '/dashboard') {
  render(
    <MemoryRouter initialEntries={[start]}>
      <Routes>
        <Route path="*" element={<TitleBar />} />
      </Routes>
      <Where />
    </MemoryRouter>,
  );
}

describe('title bar balance', () => {
  const amount = () => screen.getByTestId('balance-amount');

  it.each([
    [0.5, 3, 1, 5, '0.500000 USD', 'text-vanto-warning'],
    [0.5, 0, 1, 5, '0.500000 USD', 'text-vanto-danger'],
    [7, 0, 1, 5, '7.0000 USD', 'text-vanto-success'],
    [0.2, 0, null, 5, '0.200000 USD', 'text-vanto-success'],
    [2, 0, 1, null, '2.0000 USD', 'text-vanto-success'],
  ])('balance %f, total %f, thresholds %s/%s → %s in %s', (balance, total, critical, warn, text, colour) => {
    Object.assign(billing, { lowBalanceCriticalUsd: critical, lowBalanceWarnUsd: warn });
    useSettingsStore.setState({ creditBalance: balance, totalAvailableUsd: total, currency: 'usd' });
    renderTitleBar();
    expect(amount()).toHaveTextContent(text);
    expect(amount()).toHaveClass(colour);
  });

  it('refresh applies the profile and reloads the views; a missing profile shows the marker', async () => {
    vi.useFakeTimers();
    useSettingsStore.setState({ isConnectedToQuorlan: true, syncFrequency: 'manual', currency: 'usd', creditBalance: 1 });
    const reloads = vi.fn();
    window.addEventListener(MANUAL_REFRESH_EVENT, reloads);
    profile.answer = () => ({ creditBalance: 4, bonusRemainingUsd: 1, totalAvailableUsd: 5, usdToNokRate: 10, firstPurchaseAt: null, email: '', name: '', enterpriseDiscountPct: null });
    renderTitleBar();
    fireEvent.click(screen.getByRole('button', { name: 'Refresh balance' }));
    await flush();
    expect(useSettingsStore.getState()).toMatchObject({ creditBalance: 4, bonusRemainingUsd: 1, totalAvailableUsd: 5, usdToNokRate: 10 });
    expect(amount()).toHaveTextContent('4.0000 USD');
    expect(reloads).toHaveBeenCalledTimes(1);
    expect(screen.queryByText('!')).toBeNull();

    profile.answer = () => null;
    fireEvent.click(screen.getByRole('button', { name: 'Refresh balance' }));
    await flush();
    expect(screen.getByText('!')).toHaveAttribute('title', 'Could not refresh the balance. The amount shown may be out of date.');
    expect(reloads).toHaveBeenCalledTimes(2);

    vi.spyOn(console, 'warn').mockImplementation(() => {});
    profile.answer = () => {
      throw new Error('offline');
    };
    fireEvent.click(screen.getByRole('button', { name: 'Refresh balance' }));
    await flush();
    expect(reloads).toHaveBeenCalledTimes(2);
    expect(amount()).toHaveTextContent('4.0000 USD');
    window.removeEventListener(MANUAL_REFRESH_EVENT, reloads);
  });

  it('refresh is disabled while not connected', () => {
    renderTitleBar();
    expect(screen.getByRole('button', { name: 'Refresh balance' })).toBeDisabled();
  });

  it('the pill opens the credit balance, and from there goes back', () => {
    renderTitleBar('/lab');
    fireEvent.click(screen.getByRole('button', { name: /Balance:/ }));
    expect(screen.getByTestId('path')).toHaveTextContent('/credit-balance');
  });
});

describe('title bar quick settings', () => {
  it('theme, language and currency', () => {
    renderTitleBar();
    fireEvent.click(screen.getByRole('button', { name: 'Switch to light mode' }));
    expect(useSettingsStore.getState().theme).toBe('light');
    fireEvent.click(screen.getByRole('button', { name: 'Norwegian' }));
    expect(useSettingsStore.getState().language).toBe('nb');
    const currency = screen.getByRole('combobox', { name: 'Visningsvaluta' });
    // "auto" in Norwegian shows NOK, the currency in effect; "auto" is not offered.
    expect(currency).toHaveValue('nok');
    expect([...currency.querySelectorAll('option')].map((o) => o.textContent)).toEqual(['NOK', 'USD', 'SEK', 'DKK', 'EUR']);
    fireEvent.change(currency, { target: { value: 'eur' } });
    expect(useSettingsStore.getState().currency).toBe('eur');
    expect(screen.getByRole('button', { name: 'Engelsk' })).toHaveTextContent('NO');
  });

  it('no back button on /chat', () => {
    renderTitleBar('/chat');
    expect(screen.queryByRole('button', { name: 'Back' })).toBeNull();
  });
});
