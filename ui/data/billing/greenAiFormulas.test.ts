import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installAuthHost, SITE, type AuthHost } from '../../test/authTestKit';
import type { ApiResponse } from '../../bridge/host';
import { answer } from '../../test/dataHost';
import { __resetFormulasForTests, BUILT_IN_FORMULAS, getFormulas } from './greenAiFormulas';

let data: AuthHost;
let now = 1_000_000;
const PATH = '/api/green-ai/formulas';
const withTag = (body: unknown, etag = '"v1"'): ApiResponse => ({ status: 200, body: JSON.stringify(body), headers: { etag } });

beforeEach(() => {
  __resetFormulasForTests();
  data = installAuthHost({ AUTH_TOKEN: 'at' });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(Date, 'now').mockImplementation(() => now);
});
afterEach(() => {
  vi.restoreAllMocks();
  data.sqlite.close();
});

describe('getFormulas', () => {
  it.each([
    ['a zero and a good constant under formulas', { formulas: { 'tokens-per-kwh': 0, 'tokens-per-liter-water': 200_000 } },
      { tokensPerKwh: 1_000_000, tokensPerLiterWater: 200_000 }],
    ['constants at the top level, text and negatives refused', { 'tokens-per-gpu-hour': '5', 'servers-per-figure': -2, 'tokens-per-kg-co2': 1e6 },
      { tokensPerGpuHour: 714_286, serversPerFigure: 16, tokensPerKgCo2: 1e6 }],
  ])('reads %s', async (_name, body, expected) => {
    data.routes[PATH] = () => withTag(body);
    expect(await getFormulas()).toEqual({ ...BUILT_IN_FORMULAS, ...expected });
    expect(data.requests[0]).toMatchObject({ url: SITE + PATH, headers: { Accept: 'application/json' } });
    expect(data.requests[0]!.headers).not.toHaveProperty('Authorization');
  });

  it.each([
    ['a 500', () => answer(500)],
    ['a 304 without a cache', () => answer(304, '')],
    ['no JSON', () => answer(200, 'x')],
    ['formulas that are no object', () => answer(200, '{"formulas":3}')],
    ['a bridge failure', () => Promise.reject('HTTP request failed')],
  ])('gives the built-in constants on %s', async (_name, reply) => {
    data.routes[PATH] = reply;
    expect(await getFormulas()).toEqual(BUILT_IN_FORMULAS);
  });

  it('keeps 30 minutes, revalidates with the tag, renews on 304 and keeps the cache on failure', async () => {
    data.routes[PATH] = () => withTag({ 'tokens-per-kwh': 2e6 });
    await getFormulas();
    now += 29 * 60_000;
    await getFormulas();
    expect(data.requests).toHaveLength(1);

    now += 2 * 60_000;
    data.routes[PATH] = () => answer(304, '');
    expect((await getFormulas()).tokensPerKwh).toBe(2e6);
    expect(data.requests[1]!.headers['If-None-Match']).toBe('"v1"');
    now += 29 * 60_000;
    await getFormulas();
    expect(data.requests).toHaveLength(2);

    now += 2 * 60_000;
    data.routes[PATH] = () => answer(503);
    expect((await getFormulas()).tokensPerKwh).toBe(2e6);
    expect(data.requests).toHaveLength(3);
  });
});
