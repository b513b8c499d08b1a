// Thirty turns of growing facts; passes when compressed tokens stay within 1.5× of their early level.
import { PRODUCT } from '../../bridge/product';
import type { BuiltInLabTest, ChatTurn, LabTestContext, LabTestResult } from '../contract';
import { atMost, converse, errorMessage, pad, pause, pct, pickTestModel, resolveVantoCreds } from '../helpers';

export const meta: BuiltInLabTest['meta'] = {
  id: 'o1-token-bounded',
  name: 'O(1) token-bounded proof',
  nameNb: 'O(1) token-bevis',
  summary: 'Runs 30 turns of growing facts and shows that compressed tokens stay bounded while the raw history grows.',
  summaryNb: 'Kjører 30 turer med voksende fakta og viser at komprimerte tokens holder seg begrenset mens rå historikk vokser.',
  icon: 'flask-conical',
  sortOrder: 200,
  durationEstimate: '~90s',
  hitsLiveApi: true,
  estimatedCostUsd: 0.05,
};

const TURNS = 30;
const FACT_TURNS = 20;
const EARLY = { from: 5, to: 10 };
const LATE = { from: TURNS - 5, to: TURNS };
const PAUSE_MS = 1200;
const MIN_SAMPLES = 25;
const THRESHOLD = 1.5;

const SYSTEM = 'You are a senior consultant helping plan a software project. Be concise.';
const MEMBERS = ['Ingrid', 'Jonas', 'Maja', 'Emil', 'Nora'];
const TEAMS = ['backend', 'frontend', 'infra', 'QA', 'design'];

export function turnMessage(n: number): string {
  if (n > FACT_TURNS) {
    return `What do you remember about turn ${n - 15}? Report the budget, server address, and team member.`;
  }
  const address = [n, 2 * n, 3 * n, 4 * n].join('.');
  const month = String(((n - 1) % 12) + 1).padStart(2, '0');
  return (
    `Turn ${n}: Server ${address}:${3000 + n}, budget $${10000 * n}, team member ${MEMBERS[n % 5]} ` +
    `is responsible for ${TEAMS[n % 5]}. Sprint velocity: ${30 + n} points. Deadline: 2026-${month}-15.`
  );
}

interface Sample {
  turn: number;
  original: number;
  compressed: number;
  ratio: number;
}

export async function run(ctx: LabTestContext): Promise<LabTestResult> {
  const { baseURL, vantoKey } = await resolveVantoCreds();
  const model = await pickTestModel(ctx.modelOverride);
  ctx.log(`=== O(1) Proof via ${PRODUCT.apiHost} ===`);
  ctx.log(`Model:  ${model}`);
  ctx.log(`Turns:  ${TURNS}`);
  ctx.log('');
  ctx.log('Turn | Original | Compressed | Saved   | Ratio  | Recalls');
  ctx.log('-----|----------|------------|---------|--------|--------');

  const history: ChatTurn[] = [{ role: 'system', content: SYSTEM }];
  const samples: Sample[] = [];
  let failure: string | null = null;

  for (let n = 1; n <= TURNS && !ctx.signal.aborted; n++) {
    try {
      const turn = await converse(baseURL, vantoKey, history, turnMessage(n), model, {}, ctx.signal);
      const v = turn.vanto;
      samples.push({ turn: n, original: v.originalTokens, compressed: v.compressedTokens, ratio: v.compressionRatio });
      ctx.log(
        [
          pad(n, 4, true),
          pad(v.originalTokens, 8, true),
          pad(v.compressedTokens, 10, true),
          pad(v.tokensSaved, 7, true),
          pad(pct(v.compressionRatio), 6, true),
          pad(v.recallCount, 7, true),
        ].join(' | '),
      );
      ctx.chartPoint('original', n, v.originalTokens);
      ctx.chartPoint('compressed', n, v.compressedTokens);
    } catch (e) {
      failure = errorMessage(e);
      ctx.log(`Turn ${n} failed: ${failure}`);
      break;
    }
    await pause(PAUSE_MS, ctx.signal);
  }

  const avg = (window: { from: number; to: number }, pick: (s: Sample) => number) => {
    const inside = samples.filter((s) => s.turn >= window.from && s.turn <= window.to);
    return inside.length ? inside.reduce((sum, s) => sum + pick(s), 0) / inside.length : 0;
  };
  const earlyOriginal = avg(EARLY, (s) => s.original);
  const lateOriginal = avg(LATE, (s) => s.original);
  const earlyCompressed = avg(EARLY, (s) => s.compressed);
  const lateCompressed = avg(LATE, (s) => s.compressed);
  const originalGrowth = earlyOriginal ? lateOriginal / earlyOriginal : 0;
  const compressedGrowth = earlyCompressed ? lateCompressed / earlyCompressed : 0;

  ctx.log('');
  ctx.log('=== O(1) ANALYSIS ===');
  ctx.log(`Early (turns 5–10) avg original:    ${earlyOriginal.toFixed(0)} tokens`);
  ctx.log(`Late  (turns ${LATE.from}–${LATE.to}) avg original:  ${lateOriginal.toFixed(0)} tokens`);
  ctx.log(`Early (turns 5–10) avg compressed:  ${earlyCompressed.toFixed(0)} tokens`);
  ctx.log(`Late  (turns ${LATE.from}–${LATE.to}) avg compressed: ${lateCompressed.toFixed(0)} tokens`);
  ctx.log(`Original growth ratio:  ${originalGrowth.toFixed(2)}× (history accumulates linearly — expected)`);
  ctx.log(`Compressed growth ratio: ${compressedGrowth.toFixed(2)}× (must stay bounded to prove O(1))`);

  ctx.metric('totalTurns', samples.length);
  ctx.metric('earlyAvgCompressedTokens', earlyCompressed);
  ctx.metric('lateAvgCompressedTokens', lateCompressed);
  ctx.metric('compressedGrowthFactor', compressedGrowth);
  ctx.metric('originalGrowthFactor', originalGrowth);

  const bounded = compressedGrowth > 0 && atMost(compressedGrowth, THRESHOLD);
  const ok = failure === null && samples.length >= MIN_SAMPLES && bounded;
  const [growth, raw] = [compressedGrowth.toFixed(2), originalGrowth.toFixed(2)];
  let verdict: string;
  let verdictNb: string;
  if (failure !== null) {
    verdict = `Run aborted at turn ${samples.length + 1}: ${failure}`;
    verdictNb = `Avbrutt på tur ${samples.length + 1}: ${failure}`;
  } else if (ok) {
    verdict = `O(1) CONFIRMED — compressed tokens stayed within ${growth}× while raw history grew ${raw}×`;
    verdictNb = `O(1) BEKREFTET — komprimerte tokens holdt seg innen ${growth}× mens rå historikk vokste ${raw}×`;
  } else {
    verdict = `O(1) NOT confirmed — compressed tokens grew ${growth}× (need ≤${THRESHOLD}×)`;
    verdictNb = `O(1) IKKE bekreftet — komprimerte tokens vokste ${growth}× (krever ≤${THRESHOLD}×)`;
  }
  return { ok, verdict, verdictNb, output: '', metrics: [], chart: [] };
}
