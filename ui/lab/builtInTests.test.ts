import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ApiRequest } from '../bridge/host';
import { installLabKit, lastUser, uninstallLabKit, labDefinition, type LabKit, type TurnAnswer } from '../test/labKit';
import type { LabRunOutcome } from './contract';
import { runLabTest } from './runner';
import { FACTS } from './tests/recallAccuracy';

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

type Gateway = (n: number, req: ApiRequest) => TurnAnswer;

async function runTest(id: string, gateway: Gateway, cancelAfter?: number): Promise<LabRunOutcome> {
  const handle = new AbortController();
  kit.gateway = (n, req) => {
    if (n === cancelAfter) handle.abort();
    return gateway(n, req);
  };
  return kit.until(runLabTest(definition(id), { signal: handle.signal }));
}

const tokens = (original: number, compressed: number, ratio: number, recall = 0): TurnAnswer => ({
  headers: {
    'x-vanto-original-tokens': original,
    'x-vanto-compressed-tokens': compressed,
    'x-vanto-tokens-saved': original - compressed,
    'x-vanto-compression-ratio': ratio,
    'x-vanto-recall-count': recall,
  },
});
const memory = (oracle: number, pinned: number, kb: number): TurnAnswer => ({
  headers: { 'x-vanto-orvex-oracle-size': oracle, 'x-vanto-orvex-pinned-facts': pinned, 'x-vanto-orvex-memory-kb': kb },
});
const charge = (usd: number, bypassed = false): TurnAnswer => ({
  headers: { 'x-vanto-customer-charge-usd': usd, ...(bypassed ? { 'x-vanto-bypassed': 'True' } : {}) },
});
const billing = (h: Record<string, number | string>): TurnAnswer => ({ reply: 'OK', headers: h });
const isBypassed = (req: ApiRequest) => req.headers['X-Vanto-Bypass'] === 'true';
const failed: TurnAnswer = { status: 500 };
// The early window (turns 5–10) at `early`, the late one (turns 25–30) at `late`.
const o1 = (early: number, late: number) => (n: number) => tokens(100 * n, n >= 25 ? late : early, 0.5);
const codeWordOf = (req: ApiRequest) => /codeword for later: (\S+)\./.exec(lastUser(req))?.[1] ?? '?';

interface Case {
  name: string;
  id: string;
  gateway: Gateway;
  cancelAfter?: number;
  ok: boolean;
  verdict: string | RegExp;
  verdictNb?: string | null;
  metrics?: string[];
  turns?: number;
}

const CASES: Case[] = [
  {
    name: 'late turns at exactly 30 % pass',
    id: 'compression-savings',
    gateway: (n) => tokens(100 * n, 70 * n, n > 5 ? 0.3 : 0.1, 2),
    ok: true,
    verdict: 'OK — late-turn compression averaged 30.0% across 10 turns',
    verdictNb: 'OK — sen-tur kompresjon snitt 30.0% over 10 turer',
    metrics: ['totalOriginalTokens', 'totalCompressedTokens', 'totalSavedTokens', 'avgCompressionRatio', 'lateCompressionRatio', 'turnsCompleted'],
    turns: 10,
  },
  { name: 'late turns just under 30 % fail', id: 'compression-savings', gateway: () => tokens(100, 71, 0.2999), ok: false, verdict: 'Below threshold — late-turn compression 30.0% (need ≥30%)' },
  { name: 'four good turns fail whatever the ratio', id: 'compression-savings', gateway: (n) => (n === 5 ? failed : tokens(100, 10, 0.9)), ok: false, verdict: 'Below threshold — late-turn compression 90.0% (need ≥30%)', turns: 5 },
  { name: 'cancelled after three turns judges those', id: 'compression-savings', gateway: () => tokens(100, 10, 0.9), cancelAfter: 3, ok: false, verdict: /^Below threshold — late-turn compression 90\.0%/, turns: 3 },
  {
    name: 'compressed tokens flat while history grows',
    id: 'o1-token-bounded',
    gateway: o1(100, 100),
    ok: true,
    verdict: /^O\(1\) CONFIRMED — compressed tokens stayed within 1\.00× while raw history grew 3\.67×$/,
    metrics: ['totalTurns', 'earlyAvgCompressedTokens', 'lateAvgCompressedTokens', 'compressedGrowthFactor', 'originalGrowthFactor'],
    turns: 30,
  },
  { name: 'growth of exactly 1.5 passes', id: 'o1-token-bounded', gateway: o1(100, 150), ok: true, verdict: /^O\(1\) CONFIRMED — compressed tokens stayed within 1\.50×/ },
  { name: 'growth above 1.5 fails', id: 'o1-token-bounded', gateway: o1(100, 151), ok: false, verdict: 'O(1) NOT confirmed — compressed tokens grew 1.51× (need ≤1.5×)' },
  { name: 'no early sample gives growth 0', id: 'o1-token-bounded', gateway: o1(100, 100), cancelAfter: 4, ok: false, verdict: 'O(1) NOT confirmed — compressed tokens grew 0.00× (need ≤1.5×)' },
  { name: 'a failed turn aborts', id: 'o1-token-bounded', gateway: (n) => (n === 3 ? failed : tokens(10, 5, 0.5)), ok: false, verdict: /^Run aborted at turn 3: HTTP 500: /, verdictNb: 'Avbrutt på tur 3: HTTP 500: {"error":{"message":"boom"}}' },
  {
    name: 'memory-KB alone is judged alone',
    id: 'memory-bounds-proof',
    gateway: () => memory(0, 0, 12),
    ok: true,
    verdict: 'Bounds CONFIRMED — memory KB 1.00× (≤1.5× threshold)',
    verdictNb: 'Bounds BEKREFTET — minne KB 1.00× (≤1.5× terskel)',
    metrics: ['totalTurns', 'lateOracleIndexSize', 'latePinnedFacts', 'lateMemoryKb', 'oracleGrowthRatio', 'pinnedGrowthRatio', 'memoryGrowthRatio'],
    turns: 50,
  },
  { name: 'a series at exactly 1.5× passes', id: 'memory-bounds-proof', gateway: (n) => memory(n >= 45 ? 15 : 10, 4, 8), ok: true, verdict: 'Bounds CONFIRMED — oracle index 1.50×, pinned facts 1.00×, memory KB 1.00× (≤1.5× threshold)' },
  { name: 'a growing oracle index fails', id: 'memory-bounds-proof', gateway: (n) => memory(n, 4, 8), ok: false, verdict: /^Bounds NOT confirmed — failed: oracle index \(6\.\d\d×\) \(need ≤1\.5×\)$/ },
  { name: 'no memory header at all', id: 'memory-bounds-proof', gateway: () => ({}), ok: false, verdict: /^RO3 build does not surface memory-bound telemetry yet/, metrics: [] },
  { name: 'cancelled early has too few samples', id: 'memory-bounds-proof', gateway: () => memory(3, 3, 3), cancelAfter: 10, ok: false, verdict: 'Insufficient samples — only 10/50 turns completed' },
  {
    name: 'ORVEX run charged less than the bypassed one',
    id: 'ab-cost-savings',
    gateway: (_, req) => (isBypassed(req) ? charge(0.002, true) : charge(0.001)),
    ok: true,
    verdict: 'ORVEX saved $0.00800000 (50.0%) on this 8-turn run',
    metrics: ['totalChargeWithOrvexUsd', 'totalChargeBypassedUsd', 'measuredSavingsUsd', 'measuredSavingsPercent', 'totalLatencyDeltaMs'],
    turns: 16,
  },
  { name: 'equal totals are no saving', id: 'ab-cost-savings', gateway: (_, req) => charge(0.001, isBypassed(req)), ok: false, verdict: 'ORVEX did NOT save money — bypass cost $0.00000000 less. Investigate.' },
  { name: 'bypass never confirmed', id: 'ab-cost-savings', gateway: (_, req) => charge(isBypassed(req) ? 0.002 : 0.001), ok: false, verdict: /^RO3 build does not honour X-Vanto-Bypass yet — needs / },
  { name: 'cancelled during run A', id: 'ab-cost-savings', gateway: () => charge(0.001), cancelAfter: 3, ok: false, verdict: 'Cancelled', verdictNb: null, turns: 3 },
  { name: 'a failed turn ends the A/B test', id: 'ab-cost-savings', gateway: (n) => (n === 2 ? failed : charge(0.001)), ok: false, verdict: /^HTTP 500: \{"error"/, turns: 2 },
  {
    name: 'an account charged 0 with a clean split passes',
    id: 'first-turn-billing',
    gateway: () => billing({ 'x-vanto-gross-savings-usd': 0.001, 'x-vanto-customer-savings-usd': 0.0006, 'x-vanto-quorlan-profit-usd': 0.0004, 'x-vanto-request-id': 'req-1' }),
    ok: true,
    verdict: 'Billing pipeline fired from turn 1 with a clean 60/40 split',
    metrics: ['customerChargeUsd', 'grossSavingsUsd', 'customerSavingsUsd', 'quorlanProfitUsd', 'customerShareOfGross'],
    turns: 1,
  },
  { name: 'a customer share of exactly 0.55 passes', id: 'first-turn-billing', gateway: () => billing({ 'x-vanto-gross-savings': '0.001', 'x-vanto-savings-to-customer': '0.00055', 'x-vanto-quorlan-profit': '0.00045', 'x-request-id': 'r' }), ok: true, verdict: /clean 60\/40/ },
  { name: 'a customer share of exactly 0.65 passes', id: 'first-turn-billing', gateway: () => billing({ 'x-vanto-gross-savings-usd': 0.001, 'x-vanto-customer-savings-usd': 0.00065, 'x-vanto-quorlan-profit-usd': 0.00035, 'x-vanto-request-id': 'r' }), ok: true, verdict: /clean 60\/40/ },
  { name: 'a share of 0.54 is one issue', id: 'first-turn-billing', gateway: () => billing({ 'x-vanto-gross-savings-usd': 0.001, 'x-vanto-customer-savings-usd': 0.00054, 'x-vanto-quorlan-profit-usd': 0.00046, 'x-vanto-request-id': 'r' }), ok: false, verdict: '1 billing issue found — see log', verdictNb: '1 billing-problem funnet — se logg' },
  { name: 'a split that drifts by more than 0.0001', id: 'first-turn-billing', gateway: () => billing({ 'x-vanto-gross-savings-usd': 0.001, 'x-vanto-customer-savings-usd': 0.0006, 'x-vanto-quorlan-profit-usd': 0.00052, 'x-vanto-request-id': 'r' }), ok: false, verdict: '1 billing issue found — see log' },
  { name: 'no money at all and no request id', id: 'first-turn-billing', gateway: () => billing({}), ok: false, verdict: '2 billing issues found — see log', verdictNb: '2 billing-problemer funnet — se logg', metrics: ['customerChargeUsd', 'grossSavingsUsd', 'customerSavingsUsd', 'quorlanProfitUsd'] },
  {
    name: 'isolated sessions',
    id: 'cross-session-isolation',
    gateway: (n) => ({ reply: n === 2 ? `The codeword was ${codeWordOf(kit.turns[0]!)}.` : n === 3 ? 'no codeword' : 'noted' }),
    ok: true,
    verdict: 'Sessions are isolated — secret did not leak from A to B',
    metrics: ['sessionAConfirmedRecall', 'sessionBLeaked', 'sessionBRecallCount'],
    turns: 3,
  },
  { name: 'a leak into session B', id: 'cross-session-isolation', gateway: (n) => ({ reply: n === 1 ? 'noted' : `It was ${codeWordOf(kit.turns[0]!).toUpperCase()}` }), ok: false, verdict: 'LEAK — session B reproduced the secret planted in session A' },
  { name: 'session A never confirmed', id: 'cross-session-isolation', gateway: () => ({ reply: 'no codeword' }), ok: false, verdict: 'Inconclusive — session A did not confirm the secret was stored' },
  { name: 'cancelled after session A', id: 'cross-session-isolation', gateway: () => ({ reply: 'noted' }), cancelAfter: 2, ok: false, verdict: 'Cancelled', verdictNb: null, turns: 2 },
  {
    name: 'six of eight recalled pass',
    id: 'recall-accuracy',
    gateway: (n) => ({ reply: n > 14 && n <= 20 ? `It is ${FACTS[n - 15]!.expect[0]!.toUpperCase()}.` : 'I do not remember.' }),
    ok: true,
    verdict: 'OK — 6/8 facts recalled (75%)',
    verdictNb: 'OK — 6/8 fakta gjenkalt (75%)',
    metrics: ['factsPlanted', 'factsRecalled', 'accuracy', 'avgRecallCountDuringQuestions'],
    turns: 22,
  },
  { name: 'five of eight fail', id: 'recall-accuracy', gateway: (n) => ({ reply: n > 14 && n <= 19 ? FACTS[n - 15]!.expect[0]! : '' }), ok: false, verdict: 'Below threshold — 5/8 facts recalled (need ≥75%)' },
  { name: 'cancelled in phase 1', id: 'recall-accuracy', gateway: () => ({ reply: 'ok' }), cancelAfter: 4, ok: false, verdict: 'Cancelled', verdictNb: null, turns: 4 },
];

describe('built-in tests against a scripted gateway', () => {
  it.each(CASES.map((c) => [c.id, c.name, c] as const))('%s: %s', async (_id, _name, c) => {
    const outcome = await runTest(c.id, c.gateway, c.cancelAfter);
    expect({ ok: outcome.ok, verdict: outcome.verdict }).toEqual({
      ok: c.ok,
      verdict: typeof c.verdict === 'string' ? c.verdict : expect.stringMatching(c.verdict),
    });
    if (c.verdictNb !== undefined) expect(outcome.verdictNb ?? null).toBe(c.verdictNb);
    if (c.metrics) expect(outcome.metrics!.map((m) => m.name)).toEqual(c.metrics);
    if (c.turns !== undefined) expect(kit.turns).toHaveLength(c.turns);
    expect(outcome.output.length).toBeGreaterThan(0);
  });

  it('cancelled recall questions are judged on those asked', async () => {
    // Questions start at turn 15; the first two are right, the third wrong, then cancel.
    const outcome = await runTest('recall-accuracy', (n) => ({ reply: n === 15 || n === 16 ? FACTS[n - 15]!.expect[0]! : 'no idea' }), 17);
    expect(outcome.metrics!.find((m) => m.name === 'accuracy')!.value).toBeCloseTo(2 / 3, 12);
    expect(outcome.verdict).toBe('Below threshold — 2/8 facts recalled (need ≥75%)');
    expect(outcome.output).toContain('Recalled correctly: 2/8 (66.7%)');
  });

  it('sends the whole conversation each turn, one session header per session', async () => {
    await runTest('cross-session-isolation', (n) => ({ reply: n === 2 ? codeWordOf(kit.turns[0]!) : 'no codeword' }));
    const sessions = kit.turns.map((r) => r.headers['X-Vanto-Session']);
    expect(sessions[0]).toMatch(/^lab-iso-A-\d+$/);
    expect(sessions[1]).toBe(sessions[0]);
    expect(sessions[2]).toMatch(/^lab-iso-B-\d+$/);
    const sizes = kit.turns.map((r) => (JSON.parse(r.body!) as { messages: unknown[] }).messages.length);
    expect(sizes).toEqual([2, 4, 2]);
    expect(codeWordOf(kit.turns[0]!)).toMatch(/^(amber|glacier|velvet|spruce|copper|tundra)-(falcon|orchid|lantern|meridian|compass|aurora)-\d{4}$/);
  });

  it('writes the compression table and totals the way the log promises', async () => {
    const outcome = await runTest('compression-savings', () => tokens(1200, 300, 0.75, 3));
    const lines = outcome.output.split('\n');
    expect(lines.slice(0, 6)).toEqual([
      `Endpoint: https://api.quorlan.example`,
      'Model:    gpt-4o-mini',
      'Turns:    10',
      '',
      'Turn | Original | Compressed | Saved   | Ratio  | Recalls | Latency',
      '-----|----------|------------|---------|--------|---------|--------',
    ]);
    expect(lines[6]!.replace(/ \d+ms$/, ' Nms')).toBe('   1 |     1200 |        300 |     900 |  75.0% |       3 | Nms');
    expect(lines).toContain('Original tokens:   12,000');
    expect(lines).toContain('Late-turn average:  75.0% (turns 6–10)');
    expect(outcome.chart!.filter((p) => p.series === 'compressed')).toHaveLength(10);
  });
});
