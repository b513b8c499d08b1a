import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { scaleUnit } from '../../shared/display/scaled';
import { installAuthHost, type AuthHost } from '../../test/authTestKit';
import { DEFAULT_SETTINGS, useSettingsStore } from '../settings/settingsStore';
import { answer } from '../../test/dataHost';
import { getDashboardSnapshot, parsePlan } from './dashboardSnapshot';
import { fetchExchangeRates } from './exchangeRates';
import { __resetFormulasForTests } from './greenAiFormulas';

let data: AuthHost;
const json = (o: unknown) => () => answer(200, JSON.stringify(o));

beforeEach(() => {
  __resetFormulasForTests();
  data = installAuthHost({ AUTH_TOKEN: 'at' });
  useSettingsStore.setState(DEFAULT_SETTINGS);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  data.sqlite.close();
});

const historyWindow = (url: string) => {
  const q = new URL(url).searchParams;
  return { period: q.get('period'), limit: q.get('limit'), from: q.get('from'), to: q.get('to') };
};

describe('getDashboardSnapshot', () => {
  it('computes the environment from the year tokens without server figures, and asks the four windows', async () => {
    data.routes['/api/usage/history'] = json({ entries: [{ customer_charge_usd: 1 }], summary: { total_tokens_used: 2_000_000 } });
    const s = await getDashboardSnapshot();
    const env = s.environment;
    expect(env.energyKwh).toBe(2);
    expect(env.co2Kg).toBeCloseTo(1.44, 2);
    expect(env.waterLiters).toBeCloseTo(9.217, 3);
    expect(env.gpuHours).toBeCloseTo(2.8, 3);
    expect(env.datacenterAreaM2).toBeCloseTo(0.0000125, 12);
    expect([
      scaleUnit(env.energyKwh, 'kWh'), scaleUnit(env.co2Kg, 'kg'), scaleUnit(env.waterLiters, 'L'),
      scaleUnit(env.gpuHours, 'h'), scaleUnit(env.datacenterAreaM2, 'm²'),
    ].map((u) => `${u.value} ${u.unit}`)).toEqual(['2.00 kWh', '1.44 kg', '9.22 L', '2.80 t', '12.5 mm²']);

    const windows = data.requestsTo('/api/usage/history').map((r) => historyWindow(r.url));
    expect(windows.map((w) => [w.period, w.limit])).toEqual([['day', '100'], ['day', '500'], ['month', '500'], ['day', '500']]);
    const today = windows[0]!.to!;
    expect(windows.every((w) => w.to === today)).toBe(true);
    expect(windows[0]!.from).toBe(today);
    expect(windows[1]!.from).toBe(`${today.slice(0, 8)}01`);
    expect(s.billing.total.tokensUsed).toBe(2_000_000);
    expect(s.billing.month.requestCount).toBe(1);
  });

  it('takes the server figures alone when the year summary has any', async () => {
    data.routes['/api/usage/history'] = json({ entries: [{}], summary: { total_co2_kg: 1.5, total_tokens_used: 9e9 } });
    expect((await getDashboardSnapshot()).environment).toEqual({ energyKwh: 0, co2Kg: 1.5, waterLiters: 0, gpuHours: 0, datacenterAreaM2: 0 });
  });

  it('fails each source into its own empty value when signed out', async () => {
    data.creds.entries.delete('AUTH_TOKEN');
    const s = await getDashboardSnapshot();
    expect(s).toMatchObject({ plan: null, employees: null, apiKeyCount: null });
    expect(s.billing).toMatchObject({ daily30: [], recentEntries: [], total: { tokensUsed: 0, savingsPct: 0 } });
    expect(s.environment).toEqual({ energyKwh: 0, co2Kg: 0, waterLiters: 0, gpuHours: 0, datacenterAreaM2: 0 });
  });

  it.each([
    ['the summary count', { '/api/me/api-keys-summary': json({ count: '4' }) }, '', 4],
    ['a null active count', { '/api/me/api-keys-summary': json({ active_count: null }) }, '', 0],
    ['a 404 and two provider keys with a product key', { '/api/me/provider-keys': json({ keys: [{}, {}] }) }, 'vk', 3],
    ['a summary without a count and two provider keys', { '/api/me/api-keys-summary': json({}), '/api/me/provider-keys': json({ keys: [{}, {}] }) }, '', 2],
    ['nothing', {}, 'vk', null],
  ])('counts keys from %s', async (_name, routes, productKey, count) => {
    Object.assign(data.routes, routes);
    useSettingsStore.setState({ vantoApiKey: productKey });
    expect((await getDashboardSnapshot()).apiKeyCount).toBe(count);
  });

  it('reads the plan and employees tolerantly', async () => {
    data.routes['/api/me/plan'] = json({ plan: 'team', employee_count: 'many', company_name: 'Fjord AS' });
    data.routes['/api/me/employees'] = json({ employees: [{ full_name: 'Kari', is_active: false }, 'x'] });
    const s = await getDashboardSnapshot();
    expect(s.plan).toEqual({ planCode: 'team', planName: 'team', employeeCount: 1, companyName: 'Fjord AS' });
    expect(s.employees).toEqual([{ name: 'Kari', email: '', role: 'Member', active: false }]);
    expect(parsePlan({})).toEqual({ planCode: 'free-plan', planName: 'Free plan', employeeCount: 1, companyName: null });
    expect(parsePlan({ employeeCount: '3' }).employeeCount).toBe(3);
  });
});

describe('fetchExchangeRates', () => {
  it('takes USD rows with a positive rate, upper-cases codes and sets the NOK rate', async () => {
    data.routes['/api/exchange-rates'] = json({
      rates: [{ from: 'USD', to: 'nok', rate: 9.4 }, { from: 'EUR', to: 'SEK', rate: 11 }, { from: 'USD', to: 'DKK', rate: 0 },
        { from: 'USD', to: 'EUR', rate: -1 }, { from: 'USD', to: 'GBP', rate: 0.8 }],
    });
    await fetchExchangeRates();
    expect(data.requests[0]!.headers).toEqual({ Accept: 'application/json' });
    const s = useSettingsStore.getState();
    expect(s.usdRates).toEqual({ NOK: 9.4, SEK: 9.7, DKK: 6.55, EUR: 0.88, GBP: 0.8 });
    expect(s.usdToNokRate).toBe(9.4);
    expect(s.usdToNokRateFetchedAt).not.toBeNull();
  });

  it.each([['a 500', () => answer(500)], ['no JSON', () => answer(200, 'x')], ['no rates', json({})]])(
    'changes nothing on %s', async (_name, reply) => {
      data.routes['/api/exchange-rates'] = reply;
      await fetchExchangeRates();
      expect(useSettingsStore.getState()).toMatchObject({ usdRates: DEFAULT_SETTINGS.usdRates, usdToNokRateFetchedAt: null });
    });
});
