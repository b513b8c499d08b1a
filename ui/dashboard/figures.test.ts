import { describe, expect, it, vi } from 'vitest';
import { BUILT_IN_FORMULAS, type GreenAiFormulas } from '../data/billing/greenAiFormulas';
import type { UsageEntry } from '../data/billing/usageHistory';
import type { ChatMessage } from '../data/chatRecords';
import { analyticsFigures, compressionPoints, messagesInPeriod, scalingProof, topConversations } from './analyticsFigures';
import { equivalents, heroCo2, personalFigures, personalTiles, savedServers, scaleFigures, treesText } from './greenFigures';
import { compressionPct, creditPageTone, formatFixed, formatInt, gaugeFill, planLine, transactionTokens } from './numbers';
import { compactCount } from '../shared/display/scaled';
import { translate } from '../shared/i18n/i18n';

const t = (key: string) => translate('en', key);
const points = (...memory: number[]) => memory.map((m, i) => ({ turn: i + 1, memory: m }));

describe('scaling proof', () => {
  it('finds the plateau at message 5 and saves 63 % against a line ending at 500', () => {
    const proof = scalingProof(points(100, 150, 180, 185, 186));
    expect(proof.plateauAt).toBe(5);
    expect(proof.rows.at(-1)).toEqual({ message: 5, yours: 186, without: 500 });
    expect(proof.percentSaved).toBe(63);
  });

  it.each([
    ['a mean of 0', points(0, 0, 0, 0, 0), null],
    ['steady growth', points(100, 200, 300, 400, 500), null],
    ['fewer than four points', points(100, 100, 100), null],
  ])('finds no plateau for %s', (_name, pts, plateau) => {
    expect(scalingProof(pts).plateauAt).toBe(plateau);
  });

  it('sorts by turn and numbers the rows by position', () => {
    const proof = scalingProof([{ turn: 9, memory: 300 }, { turn: 2, memory: 100 }]);
    expect(proof.rows).toEqual([{ message: 1, yours: 100, without: 100 }, { message: 2, yours: 300, without: 200 }]);
    expect(proof.percentSaved).toBe(0);
  });
});

describe('credit-balance gauge and tone', () => {
  it.each([
    [37.5, 37.5], [250, 25], [7, 70], [100, 100], [1500, 100], [-2, 0],
  ])('a balance of %s fills %s %%', (balance, pct) => {
    expect(gaugeFill(balance)).toBeCloseTo(pct, 10);
  });

  it.each([
    [-2, 0.1, 0.5, 'danger'], [-2, null, null, 'danger'], [0.05, 0.1, 0.5, 'danger'], [0.3, 0.1, 0.5, 'warning'],
    [0.3, 0.1, null, 'success'], [0.5, 0.1, 0.5, 'success'], [5, null, null, 'success'],
  ] as const)('balance %s with critical %s and warn %s is %s', (balance, critical, warn, tone) => {
    expect(creditPageTone(balance, critical, warn)).toBe(tone);
  });
});

describe('dashboard rows', () => {
  const entry = { tokens_input_sent: 1000, tokens_output: 500, tokens_input_saved: 9000 } as UsageEntry;

  it('shows 1,000 in, 500 out and 9,000 saved as 1,5K tokens at 90 %', () => {
    expect(compactCount(transactionTokens(entry))).toBe('1,5K');
    expect(compressionPct(entry)).toBe(90);
    expect(compressionPct({ ...entry, tokens_input_sent: 0, tokens_input_saved: 0 })).toBe(0);
  });

  it.each([
    ['Ada', null, 'Ada · free-plan · 1 employee'],
    ['Ada', { planCode: 'free-plan', planName: 'Free', employeeCount: 1, companyName: null }, 'Ada · free-plan · 1 employee'],
    ['', { planCode: 'team', planName: 'Team', employeeCount: 12, companyName: 'Fjord AS' }, '— Fjord AS · team · 12 employees'],
    ['Bo', { planCode: 'x', planName: 'X', employeeCount: Number.NaN, companyName: null }, 'Bo · x · 1 employee'],
  ])('subtitle for %j and %j', (name, plan, line) => {
    expect(planLine(name, plan, t)).toBe(line);
  });
});

describe('analytics figures', () => {
  const msg = (over: Partial<ChatMessage>): ChatMessage =>
    ({ id: Math.random().toString(), convId: 'c1', role: 'assistant', content: '', ts: new Date().toISOString(), tokensSaved: 0, recallCount: 0, ...over }) as ChatMessage;

  it('falls back to local sums, and to cost differences when gross savings are missing', () => {
    const local = [
      msg({ tokensSaved: 100, customerCharge: 0.5, costWithoutVanto: 2, costWithVanto: 0.5, recallCount: 3, customerSavings: 0.9 }),
      msg({ tokensSaved: 50, customerCharge: 0.25, recallCount: 0, role: 'user' }),
    ];
    expect(analyticsFigures(null, local)).toEqual({
      tokensSaved: 150, grossSavings: 1.5, spent: 0.75, customerSavings: 0.9, quorlanShare: 0, avgRecall: '3.0',
    });
  });

  it('takes the server first, even a zero gross saving, and warns when the server reports no tokens saved', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const history = {
      entries: [],
      summary: {
        totalSpentUsd: 2, totalSavingsUsd: 0, totalCustomerSavingsUsd: 0, totalQuorlanProfitUsd: 0.4,
        totalTokensSaved: 0, totalTokensUsed: 0, totalRequests: 1,
      },
    };
    const f = analyticsFigures(history, [msg({ tokensSaved: 7, grossSavings: 3, customerSavings: 1 })]);
    expect(f).toMatchObject({ tokensSaved: 7, grossSavings: 0, spent: 2, customerSavings: 1, quorlanShare: 0.4 });
    expect(warn).toHaveBeenCalledOnce();
    warn.mockRestore();
  });

  it('keeps the last seven days for "7d" and everything for "all"', () => {
    const now = Date.parse('2026-03-20T12:00:00Z');
    const old = msg({ ts: '2026-03-01T12:00:00Z' });
    const recent = msg({ ts: '2026-03-18T12:00:00Z' });
    expect(messagesInPeriod([old, recent], '7d', now)).toEqual([recent]);
    expect(messagesInPeriod([old, recent], 'all', now)).toHaveLength(2);
  });

  it('reads compression as percent, falling back to memory points only for all time', () => {
    const local = [msg({ compressionRatio: 0.913, ts: '2026-01-02T00:00:00Z' }), msg({ compressionRatio: 150, ts: '2026-01-01T00:00:00Z' })];
    expect(compressionPoints(local, 'all', [])).toEqual([{ x: 1, y: 99 }, { x: 2, y: 91 }]);
    const memory = [{ turn: 2, memory: 5, compressionRatio: 80 }, { turn: 1, memory: 5 }];
    expect(compressionPoints([], 'all', memory)).toEqual([{ x: 1, y: 0 }, { x: 2, y: 80 }]);
    expect(compressionPoints([], '7d', memory)).toEqual([]);
  });

  it('ranks the five busiest conversations, cutting long titles', () => {
    const convs = ['a', 'b', 'c', 'd', 'e', 'f'].map((id) => ({ id, title: id === 'b' ? 'A rather long conversation title' : id, createdAt: '', updatedAt: '' }));
    const local = ['b', 'b', 'b', 'f', 'f', 'a'].map((convId) => msg({ convId }));
    const top = topConversations(convs, local);
    expect(top.map((c) => [c.name, c.count])).toEqual([['A rather long co…', 3], ['f', 2], ['a', 1], ['c', 0], ['d', 0]]);
  });
});

describe('green figures', () => {
  const f = BUILT_IN_FORMULAS;

  it('projects 10,000 requests of 4,000 tokens a day with the built-in constants', () => {
    const s = scaleFigures(10_000, 4_000, f);
    expect(s.tokens).toBeCloseTo(13_286_000_000, 0);
    expect(s.kwh).toBeCloseTo(13_286, 6);
    expect(s.waterL).toBeCloseTo(61_226, 0);
    expect(s.co2Kg).toBeCloseTo(9566, 0);
    expect(s.trees).toBeCloseTo(434.8, 1);
    expect(s.serversSaved).toBeCloseTo(2.66, 2);
    expect(savedServers(s, f)).toBe(3);
    expect([s.withoutKwh, s.withoutKwh - s.kwh].map((v) => formatInt(v, 'en-US'))).toEqual(['14,600', '1,314']);
    expect(savedServers(scaleFigures(1_000_000, 4_000, f), f)).toBe(16);
  });

  it('follows constants that the service sends', () => {
    const served: GreenAiFormulas = { ...f, compressionRatioDefault: 0.5, tokensPerKwh: 500_000, tokensPerServerUnit: 1e9, serversPerFigure: 4 };
    const s = scaleFigures(10_000, 4_000, served);
    expect(s.kwh).toBeCloseTo(14_600, 6);
    expect(s.withoutKwh).toBeCloseTo(29_200, 6);
    expect(savedServers(s, served)).toBe(4);
  });

  it('turns 1,000,000 saved tokens into the personal tiles and equivalents', () => {
    const p = personalFigures(1_000_000, f);
    expect(p.waterL).toBeCloseTo(4.608, 3);
    expect(p.co2Kg).toBeCloseTo(0.72, 2);
    expect(p.treeYears).toBeCloseTo(0.0327, 4);
    expect(personalTiles(p, 'nb-NO').energy).toBe('1,0000 kWh');
    expect(personalTiles(p, 'en-US')).toEqual({ energy: '1.0000 kWh', water: '4.608 L', co2: '0.7200 kg', trees: '0.033' });
    const eq = equivalents(p.co2Kg, p.kwh, p.waterL);
    expect([formatInt(eq.carKm, 'en-US'), formatInt(eq.phoneCharges, 'en-US')]).toEqual(['6', '83']);
  });

  it.each([
    [0.004, 'nb-NO', { value: '4,0 g', grams: true }],
    [0.5, 'en-US', { value: '0.500', grams: false }],
    [9566.3, 'en-US', { value: '9,566.3', grams: false }],
    [0, 'en-US', { value: '0.000', grams: false }],
  ])('hero CO2 of %s kg in %s', (kg, locale, shown) => {
    expect(heroCo2(kg, locale)).toEqual(shown);
  });

  it.each([
    [0, '0'], [0.00005, '5.00e-5'], [0.005, '0.0050'], [0.5, '0.500'], [43.48, '43.48'], [434.8, '435'],
  ])('trees %s are written %s', (trees, text) => {
    expect(treesText(trees, 'en-US', formatInt)).toBe(text);
  });

  it('writes small personal figures in the next smaller unit', () => {
    expect(personalTiles(personalFigures(100, f), 'en-US')).toMatchObject({ energy: '0.10 Wh', water: '0.5 mL', co2: '0.07 g' });
  });

  it('groups Norwegian numbers with a no-break space and writes a true minus', () => {
    expect(formatInt(-14_600, 'nb-NO')).toBe('\u221214\u00a0600');
    expect(formatFixed(1, 4, 'nb-NO')).toBe('1,0000');
  });
});
