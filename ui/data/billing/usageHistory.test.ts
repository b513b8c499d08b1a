import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installAuthHost, SITE, type AuthHost } from '../../test/authTestKit';
import { answer } from '../../test/dataHost';
import { getBillingHistory, parseUsageHistory } from './usageHistory';

const entry = (over: Record<string, unknown> = {}) => ({
  customer_charge_usd: 0.5, gross_savings_usd: 2, customer_savings_usd: 1.2, quorlan_profit_usd: 0.8,
  tokens_input_sent: 100, tokens_output: 50, tokens_input_saved: 900, ...over,
});
const period = (over: Record<string, unknown> = {}) => ({
  date: '2026-12-01', customer_charge_usd: 1, gross_savings_usd: 3, customer_savings_usd: 2, quorlan_profit_usd: 1, request_count: 4, ...over,
});
const parse = (reply: unknown) => parseUsageHistory(JSON.stringify(reply))!;

describe('parseUsageHistory', () => {
  it('sums entries only into the totals', () => {
    const h = parse({ entries: [entry(), entry({ customer_charge_usd: 1.5 }), null, 7] });
    expect(h.entries).toHaveLength(2);
    expect(h.periods).toBeUndefined();
    expect(h.summary).toEqual({
      totalSpentUsd: 2, totalSavingsUsd: 4, totalCustomerSavingsUsd: 2.4, totalQuorlanProfitUsd: 1.6,
      totalTokensSaved: 1800, totalTokensUsed: 300, totalRequests: 2, totalSavingsPct: 67,
    });
  });

  it('sums periods only, leaving the tokens used at 0', () => {
    const h = parse({ periods: [period(), period({ request_count: 6 })], summary: { total_spent_usd: 0 } });
    expect(h.summary).toMatchObject({ totalSpentUsd: 2, totalSavingsUsd: 6, totalRequests: 10, totalTokensUsed: 0, totalSavingsPct: 75 });
  });

  it.each([
    [{ total_spent_usd: 2, total_savings_usd: 8 }, 80],
    [{ total_spent_usd: 1, total_savings_usd: 2 }, 67],
    [{ total_spent_usd: 1, total_savings_usd: 2, total_savings_pct: 12.5 }, 12.5],
  ])('summary %j gives %s %%', (summary, pct) => {
    expect(parse({ entries: [entry()], summary }).summary.totalSavingsPct).toBe(pct);
  });

  it('gives a zero summary without entries or periods', () => {
    expect(parse({ entries: [], periods: [], summary: { total_spent_usd: 5, _integrity: { sum_ok: false } } })).toEqual({
      entries: [], periods: [],
      summary: { totalSpentUsd: 0, totalSavingsUsd: 0, totalCustomerSavingsUsd: 0, totalQuorlanProfitUsd: 0, totalTokensSaved: 0, totalTokensUsed: 0, totalRequests: 0 },
    });
  });

  it('reads the first present key, environment figures only as numbers, and the integrity flags', () => {
    const h = parse({
      entries: [entry({ tokens_input_sent: '12', tokensInputSent: 12, tokens_output: null, outputTokens: 7, ts: 'T', provider: 3 })],
      summary: {
        total_spent_usd: 1, total_energy_kwh: 0, totalCo2Kg: 1.5, total_water_liters: '3',
        _integrity: { sum_ok: false, tokens_ok: 'no', sum_drift_usd: 0.02 },
      },
    });
    expect(h.entries[0]).toMatchObject({ tokens_input_sent: 0, tokens_output: 7, timestamp: 'T', provider: '3', model: '' });
    expect(h.summary).toMatchObject({ totalEnergyKwh: 0, totalCo2Kg: 1.5, integrity: { sum_ok: false, sum_drift_usd: 0.02 } });
    expect(h.summary).not.toHaveProperty('totalWaterLiters');
    expect(h.summary.integrity).not.toHaveProperty('tokens_ok');
    expect(parse({ entries: [entry()], summary: { _integrity: false } }).summary).not.toHaveProperty('integrity');
  });
});

describe('getBillingHistory', () => {
  let data: AuthHost;
  beforeEach(() => {
    data = installAuthHost({ AUTH_TOKEN: 'at' });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.restoreAllMocks();
    data.sqlite.close();
  });

  it('asks with the encoded time zone and the bearer token', async () => {
    vi.spyOn(Intl.DateTimeFormat.prototype, 'resolvedOptions').mockReturnValue({ timeZone: 'Europe/Oslo' } as Intl.ResolvedDateTimeFormatOptions);
    data.routes['/api/usage/history'] = () => answer(200, JSON.stringify({ entries: [entry()] }));
    expect((await getBillingHistory('2026-12-01', '2026-12-17', 500, 'month'))?.summary.totalRequests).toBe(1);
    expect(data.requests[0]).toMatchObject({
      url: `${SITE}/api/usage/history?period=month&from=2026-12-01&to=2026-12-17&limit=500&tz=Europe%2FOslo`,
      method: 'GET',
      headers: { Authorization: 'Bearer at', Accept: 'application/json' },
    });
  });

  it.each([
    ['a 500', () => answer(500)],
    ['a null body', () => answer(200, 'null')],
    ['no JSON', () => answer(200, '<html>')],
    ['a bridge failure', () => Promise.reject('HTTP request failed')],
  ])('gives null on %s', async (_name, reply) => {
    data.routes['/api/usage/history'] = reply;
    expect(await getBillingHistory('2026-12-01', '2026-12-17')).toBeNull();
  });

  it('gives null without a token', async () => {
    data.creds.entries.delete('AUTH_TOKEN');
    expect(await getBillingHistory('2026-12-01', '2026-12-17')).toBeNull();
    expect(data.requests).toHaveLength(0);
  });
});
