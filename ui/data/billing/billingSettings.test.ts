import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installAuthHost, SITE, type AuthHost } from '../../test/authTestKit';
import { EXPIRES_AT_ITEM } from '../auth/tokens';
import { answer } from '../../test/dataHost';
import {
  __resetBillingSettingsForTests,
  balanceTone,
  defaultBillingSettings,
  getBillingSettings,
  invalidateBillingSettings,
  peekBillingSettings,
  pickCustomerType,
  useBillingSettings,
} from './billingSettings';

let data: AuthHost;
let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  __resetBillingSettingsForTests();
  data = installAuthHost({ AUTH_TOKEN: 'at' });
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  data.sqlite.close();
});

const FIRST = '/api/me/billing-settings';
const SECOND = '/api/billing/settings';

describe('getBillingSettings', () => {
  it('falls through a 404 to the second path and reads each field on its own', async () => {
    data.routes[FIRST] = () => answer(404);
    data.routes[SECOND] = () =>
      answer(200, JSON.stringify({
        savings_share_quorlan: '0.5',
        SavingsShareQuorlan: 0.45,
        customer_type: 'enterprise',
        MinCreditPurchaseUsd: 7,
        balance_critical_threshold_usd: 0.1,
        BalanceWarnThresholdUsd: 0.5,
        est_account_suspend_usd: null,
      }));
    const s = await getBillingSettings();
    expect(s).toMatchObject({
      savingsShareQuorlan: 0.45,
      savingsShareCustomer: 0.6,
      customerType: 'credit',
      minCreditPurchaseUsd: 7,
      lowBalanceCriticalUsd: 0.1,
      lowBalanceWarnUsd: 0.5,
      estAccountSuspendUsd: 50,
    });
    expect(s.fetchedAt).toBeGreaterThan(0);
    expect(warn).toHaveBeenCalledWith(
      '[billingSettings] pickCustomerType: unknown customer_type "enterprise", falling back to "credit"',
    );
    expect(data.requests.map((r) => r.url)).toEqual([SITE + FIRST, SITE + SECOND]);
    expect(data.requests[1]).toMatchObject({
      method: 'GET',
      headers: { Authorization: 'Bearer at', Accept: 'application/json' },
      body: null,
    });
    expect(peekBillingSettings()).toBe(s);
  });

  it.each([
    ['both paths answer 404', () => answer(404)],
    ['a 204', () => answer(204)],
    ['a body that is not JSON', () => answer(200, 'oops')],
    ['a JSON array', () => answer(200, '[1]')],
    ['a bridge failure', () => Promise.reject('HTTP request failed')],
  ])('gives uncached defaults when %s', async (_name, reply) => {
    data.routes[FIRST] = reply;
    data.routes[SECOND] = reply;
    expect(await getBillingSettings()).toEqual(defaultBillingSettings());
    await getBillingSettings();
    expect(data.requests).toHaveLength(4);
  });

  it('gives defaults without a token and asks nothing', async () => {
    data.creds.entries.delete('AUTH_TOKEN');
    expect((await getBillingSettings()).fetchedAt).toBe(0);
    expect(data.requests).toHaveLength(0);
  });

  it('shares one request among concurrent callers, answers from the cache, and refetches when forced or stale', async () => {
    data.routes[FIRST] = () => answer(200, '{"customer_type":"api"}');
    const three = await Promise.all([getBillingSettings(), getBillingSettings(), getBillingSettings()]);
    expect(data.requests).toHaveLength(1);
    expect(three[1]).toBe(three[0]);
    expect(three[2].customerType).toBe('api');

    await getBillingSettings();
    expect(data.requests).toHaveLength(1);

    const forced = await getBillingSettings(true);
    expect(data.requests).toHaveLength(2);
    expect(forced).not.toBe(three[0]);

    localStorage.setItem(EXPIRES_AT_ITEM, String(Date.now() + 10 * 3_600_000));
    vi.spyOn(Date, 'now').mockReturnValue(forced.fetchedAt + 3_600_000);
    await getBillingSettings();
    expect(data.requests).toHaveLength(3);

    invalidateBillingSettings();
    expect(peekBillingSettings().fetchedAt).toBe(0);
  });

  it('lets a forced call start its own request while another is in flight', async () => {
    let release!: () => void;
    data.routes[FIRST] = () => new Promise((r) => (release = () => r(answer(200, '{}'))));
    const first = getBillingSettings();
    await vi.waitFor(() => expect(data.requests).toHaveLength(1));
    const firstRelease = release;
    const forced = getBillingSettings(true);
    await vi.waitFor(() => expect(data.requests).toHaveLength(2));
    release();
    firstRelease();
    expect((await forced).fetchedAt).toBeGreaterThan(0);
    expect((await first).fetchedAt).toBeGreaterThan(0);
  });
});

describe('pickCustomerType', () => {
  it.each([
    [{ customer_type: 'api' }, 'api', false],
    [{ customer_type: null, CustomerType: 'api' }, 'api', false],
    [{ CustomerType: 'credit' }, 'credit', false],
    [{ customer_type: '' }, 'credit', false],
    [{}, 'credit', false],
    [{ customer_type: 'API' }, 'credit', true],
  ] as const)('%j gives %s', (reply, expected, warns) => {
    expect(pickCustomerType(reply, 'credit')).toBe(expected);
    expect(warn).toHaveBeenCalledTimes(warns ? 1 : 0);
  });
});

describe('balanceTone', () => {
  it.each([
    [0.05, 0.1, 0.5, 'danger'],
    [0, 0.1, 0.5, 'danger'],
    [0.3, 0.1, 0.5, 'warning'],
    [0.1, 0.1, 0.5, 'warning'],
    [0.5, 0.1, 0.5, 'success'],
    [-1, 0.1, 0.5, 'success'],
    [0.3, 0.1, null, 'success'],
    [0.05, 0.1, null, 'danger'],
    [0.05, null, 0.5, 'success'],
  ] as const)('%s with %s/%s is %s', (balance, critical, warnAt, tone) => {
    expect(balanceTone(balance, critical, warnAt)).toBe(tone);
  });
});

describe('useBillingSettings', () => {
  it('starts from the cache, takes one fetch for two views, and drops a late answer', async () => {
    data.routes[FIRST] = () => answer(200, '{"savings_share_customer":0.7}');
    const a = renderHook(() => useBillingSettings());
    const b = renderHook(() => useBillingSettings());
    expect(a.result.current.savingsShareCustomer).toBe(0.6);
    await waitFor(() => expect(a.result.current.savingsShareCustomer).toBe(0.7));
    await waitFor(() => expect(b.result.current.savingsShareCustomer).toBe(0.7));
    expect(data.requests).toHaveLength(1);

    invalidateBillingSettings();
    const gone = renderHook(() => useBillingSettings());
    gone.unmount();
    await act(() => getBillingSettings());
    expect(data.requests).toHaveLength(2);
  });
});
