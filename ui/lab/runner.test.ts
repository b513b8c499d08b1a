import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ApiRequest, ApiResponse } from '../bridge/host';
import { useSettingsStore } from '../data/settings/settingsStore';
import { useModelStore } from '../models/stores/modelStore';
import { installLabKit, uninstallLabKit, labDefinition, MODEL, type LabKit } from '../test/labKit';
import {
  CANCELLED,
  TURN_TIME_LIMIT_MS,
  intNum,
  num,
  pad,
  parseVantoHeaders,
  pct,
  pickTestModel,
  sendTurn,
  shownHeaderValue,
  sleep,
} from './helpers';
import { builtInTests } from './registry';
import { runHttpProbe, runLabTest, runTokenEstimate } from './runner';

let kit: LabKit;
beforeEach(async () => {
  kit = await installLabKit();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  uninstallLabKit(kit);
  vi.restoreAllMocks();
});

const definition = labDefinition;
const storedRuns = () =>
  kit.sqlite.raw.prepare('SELECT test_type, user_id, result_json FROM lab_results').all() as { test_type: string; user_id: string; result_json: string }[];

describe('formatting and header helpers', () => {
  it.each([
    ['12.5ms', 12.5, 12],
    ['  12.7', 12.7, 12],
    ['-3.5', -3.5, -3],
    ['abc', 0, 0],
    ['', 0, 0],
    [undefined, 0, 0],
    ['1e3', 1000, 1],
  ])('num/intNum of %j', (text, n, i) => {
    expect([num(text), intNum(text)]).toEqual([n, i]);
  });

  it('pads, keeps longer texts whole and writes percentages', () => {
    expect([pad(7, 4, true), pad('abcde', 4), pad('ab', 4), pct(0.3), pct(0.12345, 2)]).toEqual(['   7', 'abcde', 'ab  ', '30.0%', '12.35%']);
  });

  it('reads the first present header name; an empty value counts as absent, 0 as present', () => {
    const v = parseVantoHeaders({
      'x-vanto-original-tokens': '0',
      'x-vanto-tokens-original': '999',
      'x-vanto-recall-count': '',
      'x-vanto-memories-recalled': '4',
      'x-request-id': 'req-9',
      'x-vanto-bypassed': 'TRUE',
    });
    expect([v.originalTokens, v.recallCount, v.requestId, v.bypassed, v.tier, v.headerInvariantOk]).toEqual([0, 4, 'req-9', true, '', true]);
  });

  it('warns when original ≠ compressed + saved by more than one, and goes on', () => {
    const v = parseVantoHeaders({ 'x-vanto-original-tokens': '100', 'x-vanto-compressed-tokens': '50', 'x-vanto-tokens-saved': '48' });
    expect(v.headerInvariantOk).toBe(false);
    expect(console.warn).toHaveBeenCalledWith('[helpers] header invariant failed: original=100 ≠ compressed=50 + saved=48');
    expect(parseVantoHeaders({ 'x-vanto-original-tokens': '100', 'x-vanto-compressed-tokens': '50', 'x-vanto-tokens-saved': '49' }).headerInvariantOk).toBe(true);
  });

  it.each([
    ['x-vanto-key-id', true],
    ['X-Vanto-Auth-Echo', true],
    ['x-vanto-refresh-token', true],
    ['x-vanto-secret', true],
    ['x-vanto-tier', false],
  ])('%s is masked: %s', (name, masked) => {
    expect(shownHeaderValue(name, 'abc123') === 'abc123').toBe(!masked);
  });

  it('picks the trimmed override, else the first fast or budget model, else the first', async () => {
    expect(await pickTestModel('  claude-x  ')).toBe('claude-x');
    const slow = { ...MODEL, id: 'slow', tier: 'premium' };
    useModelStore.setState({ models: [slow, { ...MODEL, id: 'cheap', tier: 'budget' }] });
    expect(await pickTestModel('   ')).toBe('cheap');
    useModelStore.setState({ models: [slow] });
    expect(await pickTestModel()).toBe('slow');
  });

  it('sleep rejects with Cancelled when cancelled before or during the wait', async () => {
    const before = new AbortController();
    before.abort();
    await expect(sleep(1000, before.signal)).rejects.toThrow(CANCELLED);
    const during = new AbortController();
    const waiting = sleep(60_000, during.signal);
    during.abort();
    await expect(waiting).rejects.toThrow(CANCELLED);
  });
});

describe('sendTurn', () => {
  const send = (signal?: AbortSignal) => sendTurn('https://api.quorlan.example', 'vk', [{ role: 'user', content: 'hi' }], 'm', {}, signal);

  it('refuses a cancelled signal before sending, and turns a non-2xx status into "HTTP n: …"', async () => {
    const cancelled = new AbortController();
    cancelled.abort();
    await expect(send(cancelled.signal)).rejects.toThrow('Cancelled');
    expect(kit.turns).toHaveLength(0);
    kit.gateway = () => ({ status: 429 });
    await expect(kit.until(send())).rejects.toThrow('HTTP 429: {"error":{"message":"boom"}}');
  });

  it('gives up on a gateway that never answers', async () => {
    kit.respond = () => new Promise<ApiResponse>(() => {});
    const turn = send();
    const settled = expect(turn).rejects.toThrow(`No answer from the gateway within ${TURN_TIME_LIMIT_MS / 1000} s`);
    await vi.advanceTimersByTimeAsync(TURN_TIME_LIMIT_MS);
    await settled;
  });
});

describe('runLabTest', () => {
  it('an unknown runner fails, names the runner, and is stored under the user', async () => {
    const outcome = await kit.until(runLabTest(definition('x', 'shell')));
    expect(outcome).toMatchObject({ ok: false, output: 'Unknown runner: shell' });
    expect(outcome.durationMs).toBeGreaterThanOrEqual(0);
    expect(storedRuns()).toEqual([{ test_type: 'x', user_id: 'user-a', result_json: JSON.stringify({ ok: false, durationMs: outcome.durationMs, output: 'Unknown runner: shell' }) }]);
  });

  it('stores nothing without a user, or when the user changed during the run', async () => {
    kit.setUser('');
    expect((await kit.until(runLabTest(definition('token-estimate', 'token-estimate')))).ok).toBe(true);
    kit.setUser('user-a');
    kit.gateway = () => {
      kit.setUser('user-b');
      return { reply: 'OK' };
    };
    await kit.until(runLabTest(definition('first-turn-billing', 'in-app')));
    expect(storedRuns()).toEqual([]);
  });

  it('a test that throws Cancelled after three lines ends with the error line and verdict', async () => {
    const test = builtInTests[0]!;
    vi.spyOn(test, 'run').mockImplementation(async (ctx) => {
      ['one', 'two', 'three'].forEach((l) => ctx.log(l));
      throw new Error(CANCELLED);
    });
    const logged: string[] = [];
    const outcome = await kit.until(runLabTest(definition(test.meta.id, 'in-app'), { onLog: (l) => logged.push(l) }));
    expect(outcome).toMatchObject({ ok: false, output: 'one\ntwo\nthree\n\nERROR: Cancelled', verdict: 'Cancelled', metrics: [], chart: [] });
    expect(logged).toEqual(['one', 'two', 'three']);
  });

  it('an unregistered in-app test and a missing product key fail with their texts', async () => {
    expect((await kit.until(runLabTest(definition('nope', 'in-app')))).output).toBe('Built-in test "nope" not registered.');
    useSettingsStore.setState({ vantoApiKey: '' });
    const outcome = await kit.until(runLabTest(definition('first-turn-billing', 'in-app')));
    expect(outcome.verdict).toBe('VANTO_API_KEY missing — sign in via quorlan.example first.');
    expect(kit.turns).toHaveLength(0);
  });
});

describe('health probe', () => {
  const probe = (answers: Record<string, ApiResponse | string>) => {
    const seen: ApiRequest[] = [];
    kit.respond = (req) => {
      seen.push(req);
      const a = answers[req.url];
      if (typeof a === 'string' || a === undefined) throw a ?? 'connection refused';
      return a;
    };
    return { seen, run: () => kit.until(runHttpProbe()) };
  };
  const status = (code: number, headers: Record<string, string> = {}): ApiResponse => ({ status: code, body: 'hello', headers });

  it.each([
    ['404 health, 200 root', { 'https://api.quorlan.example/health': status(404), 'https://api.quorlan.example': status(200) }, true],
    ['500 on both', { 'https://api.quorlan.example/health': status(500), 'https://api.quorlan.example': status(500) }, false],
    ['both calls fail', {}, false],
  ])('%s → ok %s', async (_name, answers, ok) => {
    expect((await probe(answers).run()).ok).toBe(ok);
  });

  it('probes the endpoint without its trailing slash plus /health, then as configured; writes the product headers masked', async () => {
    useSettingsStore.setState({ vantoEndpoint: 'https://api.quorlan.example/' });
    const p = probe({
      'https://api.quorlan.example/health': status(200, { 'x-vanto-version': '3.1', 'X-Vanto-Auth-Echo': 'Bearer tok-1', 'content-type': 'text/plain' }),
      'https://api.quorlan.example/': 'network down',
    });
    const outcome = await p.run();
    expect(p.seen.map((r) => r.url)).toEqual(['https://api.quorlan.example/health', 'https://api.quorlan.example/']);
    const lines = outcome.output.split('\n');
    expect(lines.slice(0, 4)).toEqual(['ORVEX health-check', 'endpoint: https://api.quorlan.example/', 'hasToken: true', '']);
    expect(lines).toContain('  x-vanto-version: 3.1');
    expect(outcome.output).not.toContain('tok-1');
    expect(lines.slice(-3)).toEqual(['GET https://api.quorlan.example/', '  ERROR: network down', '']);
    expect(p.seen[0]!.headers).toEqual({ Authorization: 'Bearer tok-1', Accept: 'application/json' });
  });

  it('does not send the access token to an endpoint that is not the maker’s gateway', async () => {
    useSettingsStore.setState({ vantoEndpoint: 'https://api.quorlan.example.evil.test' });
    const p = probe({});
    await p.run();
    expect(p.seen.map((r) => r.headers)).toEqual([{ Accept: 'application/json' }, { Accept: 'application/json' }]);
  });
});

describe('token estimate', () => {
  it('writes the sample prompt’s estimate and one line per model', () => {
    useModelStore.setState({ models: [MODEL, { ...MODEL, id: 'free', name: '', inputPricePer1k: 0 }] });
    expect(runTokenEstimate().output.split('\n')).toEqual([
      'Token & cost estimate (sample prompt, 957 chars)',
      '',
      'Raw input tokens (approx):       240',
      'After typical 60% compression:   96',
      'Compression delta:               -144 tokens (60%)',
      '',
      'Cost across available models (input only, USD):',
      '  GPT-4o mini                  raw=$0.000036  orvex=$0.000014  saved=$0.000022',
      '  free                         raw=$0.000000  orvex=$0.000000  saved=$0.000000',
    ]);
  });

  it('says so when no model is loaded', () => {
    useModelStore.setState({ models: [] });
    expect(runTokenEstimate().output.split('\n').at(-1)).toBe('No models loaded yet — token cost estimate skipped.');
  });
});
