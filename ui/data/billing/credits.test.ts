import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installAuthHost, SITE, type AuthHost } from '../../test/authTestKit';
import { answer } from '../../test/dataHost';
import { parseAccountStatus, parseBonusGrants, fetchAccountStatus } from './accountStatus';
import { createCheckout, requestRefund } from './credits';

let data: AuthHost;
beforeEach(() => {
  data = installAuthHost({ AUTH_TOKEN: 'at' });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  data.sqlite.close();
});

describe('createCheckout', () => {
  it('posts the amount with the bearer token', async () => {
    data.routes['/api/checkout/create'] = () => answer(200, '{"session_url":"https://pay.example/s/1"}');
    expect(await createCheckout(12.5)).toEqual({ ok: true, url: 'https://pay.example/s/1' });
    expect(data.requests[0]).toEqual({
      url: `${SITE}/api/checkout/create`,
      method: 'POST',
      headers: { Authorization: 'Bearer at', 'Content-Type': 'application/json', Accept: 'application/json' },
      body: '{"amount_usd":12.5}',
    });
  });

  it.each([
    [() => answer(404), { ok: false, code: 'endpoint_missing' }],
    [() => answer(400, 'Minimum is 5 USD'), { ok: false, code: 'under_min', message: 'Minimum is 5 USD' }],
    [() => answer(502), { ok: false, code: 'server', message: 'HTTP 502' }],
    [() => answer(200, '{"url":""}'), { ok: false, code: 'server', message: 'no url in response' }],
    [() => answer(200, 'nope'), { ok: false, code: 'network' }],
    [() => Promise.reject('HTTP request failed'), { ok: false, code: 'network', message: 'HTTP request failed' }],
  ])('%#: maps the reply to a code', async (reply, expected) => {
    data.routes['/api/checkout/create'] = reply;
    expect(await createCheckout(10)).toMatchObject(expected);
  });
});

describe('requestRefund', () => {
  it.each([
    [undefined, () => answer(200, '{"amount_usd":3,"refund_id":"r1"}'), { ok: true, amountUsd: 3, refundId: 'r1' }, '{}'],
    [2, () => answer(200, '{}'), { ok: true, amountUsd: 2, refundId: '' }, '{"amount_usd":2}'],
    [undefined, () => answer(410), { ok: false, code: 'expired' }, '{}'],
    [undefined, () => answer(409), { ok: false, code: 'used' }, '{}'],
    [undefined, () => answer(404), { ok: false, code: 'endpoint_missing' }, '{}'],
    [undefined, () => answer(500), { ok: false, code: 'server', message: 'HTTP 500' }, '{}'],
  ])('%#: amount %s', async (amount, reply, expected, body) => {
    data.routes['/api/refund/request'] = reply;
    expect(await requestRefund(amount)).toEqual(expected);
    expect(data.requests[0]!.body).toBe(body);
  });

  it('asks nothing without a token', async () => {
    data.creds.entries.delete('AUTH_TOKEN');
    expect(await requestRefund()).toEqual({ ok: false, code: 'unauthenticated' });
    expect(await createCheckout(5)).toEqual({ ok: false, code: 'unauthenticated' });
    expect(data.requests).toHaveLength(0);
  });
});

describe('account status', () => {
  it('reads snake or Pascal keys and both grant lists', () => {
    const s = parseAccountStatus(JSON.stringify({
      AccountAgeDays: 40, arrears_usd: 25, InCollections: true,
      bonus_grants: [{ bonus_type: 'Credit', granted_usd: 1, consumed_usd: 0.25 }, { bonus_type: 'gift', granted_usd: 9 }],
      BonusGrants: [{ BonusType: 'api', GrantedUsd: 10, ConsumedUsd: 10 }],
    }));
    expect(s).toMatchObject({
      accountAgeDays: 40, arrearsUsd: 25, suspended: false, inCollections: true,
      bonusGrants: [
        { bonusType: 'credit', grantedUsd: 1, consumedUsd: 0.25, remainingUsd: 0.75, fullyConsumed: false },
        { bonusType: 'api', grantedUsd: 10, consumedUsd: 10, remainingUsd: 0, fullyConsumed: true },
      ],
    });
    expect(parseBonusGrants({ bonus_grants: [{ bonus_type: 'api', remaining_usd: 0, fully_consumed: false }] })[0]!.fullyConsumed).toBe(false);
  });

  it.each([['no JSON', 'x'], ['a non-numeric age', '{"account_age_days":"old"}']])('gives null for %s', (_n, body) => {
    expect(parseAccountStatus(body)).toBeNull();
  });

  it.each([[() => answer(404), null], [() => answer(200, '{"suspended":true}'), { suspended: true }]])(
    '%#: fetches with the token', async (reply, expected) => {
      data.routes['/api/me/account-status'] = reply;
      const s = await fetchAccountStatus();
      if (expected) expect(s).toMatchObject(expected);
      else expect(s).toBeNull();
    });
});
