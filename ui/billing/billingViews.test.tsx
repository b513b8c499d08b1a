import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installAuthHost, type AuthHost } from '../test/authTestKit';
import type { AccountStatus } from '../data/billing/accountStatus';
import { __resetBillingSettingsForTests, defaultBillingSettings } from '../data/billing/billingSettings';
import { DEFAULT_SETTINGS, useSettingsStore } from '../data/settings/settingsStore';
import { answer } from '../test/dataHost';
import { amountWarning, readAmount } from './buyAmount';
import { BuyCreditsModal } from './BuyCreditsModal';
import { RateLimitBanner } from './RateLimitBanner';
import { RefundDialog } from './RefundDialog';
import { suspensionNotice } from './SuspensionBanner';

let data: AuthHost;
beforeEach(() => {
  __resetBillingSettingsForTests();
  data = installAuthHost({ AUTH_TOKEN: 'at' });
  data.host.handle('plugin:shell|open', () => null);
  useSettingsStore.setState(DEFAULT_SETTINGS);
  for (const m of ['warn', 'debug'] as const) vi.spyOn(console, m).mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  data.sqlite.close();
});

describe('buy amount', () => {
  it.each([
    ['12,5', 10, 12.5, null],
    ['  ', 25, 25, null],
    ['0', 10, 0, 'nonPositive'],
    ['-3', 10, -3, 'nonPositive'],
    ['10000', 10, 10000, null],
    ['10000.01', 10, 10000.01, 'max'],
    ['3', 10, 3, 'min'],
    ['7abc', 10, 7, null],
    ['abc', 10, Number.NaN, null],
  ])('field %j (preset %s) buys %s with warning %s', (field, preset, amount, warning) => {
    expect(readAmount(field, preset)).toBe(amount);
    expect(amountWarning(readAmount(field, preset), 5)).toBe(warning);
  });
});

function openBuy(reason = 'userInitiated') {
  useSettingsStore.getState().setShowBuyCreditsModal(true, reason);
  render(<MemoryRouter><BuyCreditsModal /></MemoryRouter>);
}
const field = () => screen.getByPlaceholderText('Enter USD amount');
const checkoutButton = () => screen.getByRole('button', { name: 'Continue to checkout' });

describe('BuyCreditsModal', () => {
  it('shows the minimum warning, disables for text, and checks out 12,5 through the browser', async () => {
    data.routes['/api/checkout/create'] = () => answer(200, '{"url":"https://pay.example/c/1"}');
    openBuy();
    fireEvent.change(field(), { target: { value: '3' } });
    expect(screen.getByRole('alert')).toHaveTextContent('Minimum 5.0000 USD');
    expect(checkoutButton()).toBeDisabled();
    fireEvent.change(field(), { target: { value: 'abc' } });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(checkoutButton()).toBeDisabled();
    fireEvent.change(field(), { target: { value: '10000.01' } });
    expect(screen.getByRole('alert')).toHaveTextContent('Maximum 10000.0000 USD per top-up');
    fireEvent.change(field(), { target: { value: '12,5' } });
    fireEvent.click(checkoutButton());
    await waitFor(() => expect(useSettingsStore.getState().showBuyCreditsModal).toBe(false));
    expect(data.requestsTo('/api/checkout/create')[0]!.body).toBe('{"amount_usd":12.5}');
    expect(data.host.callsOf('plugin:shell|open')).toEqual([{ path: 'https://pay.example/c/1' }]);
  }, 15_000);

  it.each([
    ['an http address', () => answer(200, '{"url":"http://pay.example/c/1"}'), 'Could not start checkout. Try again.'],
    ['a script address', () => answer(200, '{"url":"javascript:alert(1)"}'), 'Could not start checkout. Try again.'],
    ['a 400', () => answer(400, 'Amount below minimum'), 'Amount below minimum'],
  ])('refuses %s with the error and stays open', async (_n, reply, text) => {
    data.routes['/api/checkout/create'] = reply;
    openBuy();
    fireEvent.click(checkoutButton());
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(data.host.callsOf('plugin:shell|open')).toEqual([]);
    expect(useSettingsStore.getState().showBuyCreditsModal).toBe(true);
  });

  it('opens the site billing page when the endpoint is missing', async () => {
    openBuy();
    fireEvent.click(checkoutButton());
    await waitFor(() => expect(useSettingsStore.getState().showBuyCreditsModal).toBe(false));
    expect((data.host.callsOf('plugin:shell|open')[0] as { path: string }).path).toContain('ReturnUrl=%2FCustomer%2FBilling');
  });

  it('colours the balance danger for a low-balance opening and shows the bonus note', () => {
    useSettingsStore.setState({ creditBalance: 0.8 });
    openBuy('lowBalance');
    expect(screen.getByTestId('buy-credits-balance')).toHaveClass('text-vanto-danger');
    expect(screen.getByText(/Your free signup bonus \(0.800000 USD\) stays/)).toBeInTheDocument();
  });
});

describe('RefundDialog', () => {
  it('offers nothing when the bonus covers the balance', () => {
    useSettingsStore.setState({ creditBalance: 3, bonusRemainingUsd: 5 });
    render(<RefundDialog />);
    expect(screen.queryByRole('button', { name: 'Request refund' })).toBeNull();
  });

  it.each([
    ['success', () => answer(200, '{"amount_usd":3}'), 'Refund initiated. You will receive it in 5–10 business days.', 5],
    ['a 410', () => answer(410), '14-day refund window has passed.', 8],
    ['a 409', () => answer(409), 'Your balance includes usage that cannot be refunded.', 8],
    ['a 503', () => answer(503), 'HTTP 503', 8],
  ])('offers 3.0000 USD of 8 with a bonus of 5 and shows %s', async (_n, reply, text, balanceAfter) => {
    useSettingsStore.setState({ creditBalance: 8, bonusRemainingUsd: 5 });
    data.routes['/api/refund/request'] = reply;
    render(<RefundDialog />);
    fireEvent.click(screen.getByRole('button', { name: 'Request refund' }));
    expect(screen.getByText(/This refunds 3.0000 USD via Stripe/)).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Confirm refund' }));
    expect(await screen.findByText(text)).toBeInTheDocument();
    // The profile cannot be read here, so the balance falls back to subtracting the refund.
    expect(useSettingsStore.getState().creditBalance).toBe(balanceAfter);
    fireEvent.click(screen.getAllByRole('button', { name: 'Close' })[1]!);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('suspensionNotice', () => {
  const status = (over: Partial<AccountStatus>): AccountStatus => ({
    accountAgeDays: 100, arrearsUsd: 0, suspended: false, inCollections: false, bonusGrants: [], fetchedAt: 1, ...over,
  });
  it.each([
    [null, null],
    [status({ arrearsUsd: 4 }), null],
    [status({ arrearsUsd: 25 }), { severity: 'warning', titleKey: 'billing.suspension.estWarnTitle', thresholdUsd: 50, days: 30 }],
    [status({ arrearsUsd: 5, accountAgeDays: 3 }), { severity: 'warning', titleKey: 'billing.suspension.newWarnTitle', thresholdUsd: 10, days: 14 }],
    [status({ suspended: true, accountAgeDays: 3 }), { severity: 'suspended', bodyKey: 'billing.suspension.newSuspendedBody' }],
    [status({ suspended: true, inCollections: true, arrearsUsd: 120 }), { severity: 'collections', titleKey: 'billing.suspension.estCollectTitle', thresholdUsd: 100, days: 60 }],
  ])('%#', (s, expected) => {
    const notice = suspensionNotice(s, defaultBillingSettings());
    if (expected) expect(notice).toMatchObject(expected);
    else expect(notice).toBeNull();
  });
});

describe('RateLimitBanner', () => {
  it('counts down from what is left, then clears the limit', async () => {
    vi.useFakeTimers({ now: 100_000 });
    useSettingsStore.setState({ rateLimitInfo: { retryAfterSec: 30, limit: 60, setAt: 100_000 - 10_200 } });
    render(<RateLimitBanner />);
    expect(screen.getByTestId('rate-limit-body')).toHaveTextContent('Try again in 20s.');
    expect(screen.getByText(/allows 60 requests per minute/)).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(screen.getByTestId('rate-limit-body')).toHaveTextContent('Try again in 19s.');
    await act(() => vi.advanceTimersByTimeAsync(19_000));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(useSettingsStore.getState().rateLimitInfo).toBeNull();
  });
});
