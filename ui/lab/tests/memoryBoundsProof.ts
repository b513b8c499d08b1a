// Fifty turns; passes when each memory series the gateway reports stays within 1.5× of its early level.
import type { BuiltInLabTest, ChatTurn, LabTestContext, LabTestResult } from '../contract';
import { atMost, converse, errorMessage, pad, pause, pickTestModel, resolveVantoCreds } from '../helpers';

export const meta: BuiltInLabTest['meta'] = {
  id: 'memory-bounds-proof',
  name: 'ORVEX memory bounds proof',
  nameNb: 'ORVEX minne-bounds-bevis',
  summary: 'Runs 50 turns and checks that the oracle index, pinned facts and session memory of ORVEX level off.',
  summaryNb: 'Kjører 50 turer og sjekker at oracle-indeksen, pinnede fakta og sesjonsminnet i ORVEX flater ut.',
  icon: 'flask-conical',
  sortOrder: 220,
  durationEstimate: '~2-3 min',
  hitsLiveApi: true,
  estimatedCostUsd: 0.1,
};

const TURNS = 50;
const PAUSE_MS = 900;
const EARLY = { from: 5, to: 10 };
const LATE_FROM = 45;
const MIN_SAMPLES = TURNS - 2;
const THRESHOLD = 1.5;
const TELEMETRY_UPDATE = 'RO3 3.2';

const SYSTEM = 'You are a senior infrastructure consultant. Acknowledge or recall briefly.';

export function turnMessage(n: number): string {
  if (n > 5 && n % 5 === 0) return `What facts do you remember about turn ${Math.max(1, n - 12)}?`;
  const address = [n, 2 * n, 3 * n, 4 * n].join('.');
  const month = String(((n - 1) % 12) + 1).padStart(2, '0');
  const day = String((n % 28) + 1).padStart(2, '0');
  return (
    `Turn ${n}: Hostname node-${String(n).padStart(2, '0')}.fjordlab.internal at ${address}:${4000 + n}. ` +
    `Owner: team-${(n % 7) + 1}. Cost: $${1234 * n}/month. Sprint goal: ship feature F-${n}. Deadline: 2026-${month}-${day}.`
  );
}

interface Sample {
  turn: number;
  oracle: number;
  pinned: number;
  memoryKb: number;
  compressed: number;
}

type SeriesKey = 'oracle' | 'pinned' | 'memoryKb';
const SERIES: { key: SeriesKey; name: string; nameNb: string }[] = [
  { key: 'oracle', name: 'oracle index', nameNb: 'oracle-indeks' },
  { key: 'pinned', name: 'pinned facts', nameNb: 'pinnede fakta' },
  { key: 'memoryKb', name: 'memory KB', nameNb: 'minne KB' },
];

export async function run(ctx: LabTestContext): Promise<LabTestResult> {
  const { baseURL, vantoKey } = await resolveVantoCreds();
  const model = await pickTestModel(ctx.modelOverride);
  ctx.log('=== Memory bounds proof ===');
  ctx.log(`Endpoint: ${baseURL}`);
  ctx.log(`Model:    ${model}`);
  ctx.log(`Turns:    ${TURNS}`);
  ctx.log('');
  ctx.log('Turn | Oracle | Pinned | Memory(KB) | Compressed | Recalls');
  ctx.log('-----|--------|--------|------------|------------|--------');

  const history: ChatTurn[] = [{ role: 'system', content: SYSTEM }];
  const samples: Sample[] = [];
  const seen: Record<SeriesKey, boolean> = { oracle: false, pinned: false, memoryKb: false };
  let failure: string | null = null;

  for (let n = 1; n <= TURNS && !ctx.signal.aborted; n++) {
    try {
      const turn = await converse(baseURL, vantoKey, history, turnMessage(n), model, {}, ctx.signal);
      const v = turn.vanto;
      const sample = { turn: n, oracle: v.oracleSize, pinned: v.pinnedFacts, memoryKb: v.memoryKb, compressed: v.compressedTokens };
      samples.push(sample);
      for (const { key } of SERIES) if (sample[key] > 0) seen[key] = true;
      ctx.log(
        [
          pad(n, 4, true),
          pad(v.oracleSize, 6, true),
          pad(v.pinnedFacts, 6, true),
          pad(v.memoryKb, 10, true),
          pad(v.compressedTokens, 10, true),
          pad(v.recallCount, 7, true),
        ].join(' | '),
      );
      ctx.chartPoint('oracle', n, v.oracleSize);
      ctx.chartPoint('pinned', n, v.pinnedFacts);
      ctx.chartPoint('memoryKb', n, v.memoryKb);
    } catch (e) {
      failure = errorMessage(e);
      ctx.log(`Turn ${n} failed: ${failure}`);
      break;
    }
    await pause(PAUSE_MS, ctx.signal);
  }

  if (!SERIES.some(({ key }) => seen[key])) {
    ctx.log('');
    ctx.log('RO3 did not surface any memory-bounds headers (X-Vanto-Orvex-Oracle-Size,');
    ctx.log('X-Vanto-Orvex-Pinned-Facts, X-Vanto-Orvex-Memory-Kb).');
    ctx.log(`This test needs the ${TELEMETRY_UPDATE} gateway build, which ships those headers.`);
    ctx.log('Open Settings → API and confirm the configured Vanto endpoint, then ask');
    ctx.log('the Quorlan ops team for the RO3 deploy status.');
    return {
      ok: false,
      verdict: `RO3 build does not surface memory-bound telemetry yet — needs ${TELEMETRY_UPDATE} deploy`,
      verdictNb: `RO3-bygget viser ikke minnegrense-telemetri ennå — trenger ${TELEMETRY_UPDATE}-deploy`,
      output: '',
      metrics: [],
      chart: [],
    };
  }

  const mean = (rows: Sample[], key: SeriesKey) => (rows.length ? rows.reduce((s, r) => s + r[key], 0) / rows.length : 0);
  const early = samples.filter((s) => s.turn >= EARLY.from && s.turn <= EARLY.to);
  const late = samples.filter((s) => s.turn >= LATE_FROM);
  const stats = Object.fromEntries(
    SERIES.map(({ key }) => {
      const e = mean(early, key);
      const l = mean(late, key);
      return [key, { early: e, late: l, ratio: e ? l / e : 0 }];
    }),
  ) as Record<SeriesKey, { early: number; late: number; ratio: number }>;

  ctx.log('');
  ctx.log('=== PLATEAU ANALYSIS ===');
  const line = (label: string, key: SeriesKey, gap: string) =>
    `${label}early=${stats[key].early.toFixed(0)}${gap}late=${stats[key].late.toFixed(0)}${gap}ratio=${stats[key].ratio.toFixed(2)}×`;
  ctx.log(line('Oracle index:  ', 'oracle', '  '));
  ctx.log(line('Pinned facts:  ', 'pinned', '  '));
  ctx.log(line('Memory (KB):   ', 'memoryKb', '     '));

  ctx.metric('totalTurns', samples.length);
  ctx.metric('lateOracleIndexSize', stats.oracle.late);
  ctx.metric('latePinnedFacts', stats.pinned.late);
  ctx.metric('lateMemoryKb', stats.memoryKb.late);
  ctx.metric('oracleGrowthRatio', stats.oracle.ratio);
  ctx.metric('pinnedGrowthRatio', stats.pinned.ratio);
  ctx.metric('memoryGrowthRatio', stats.memoryKb.ratio);

  const judged = SERIES.filter(({ key }) => seen[key]);
  const passes = (key: SeriesKey) => stats[key].ratio > 0 && atMost(stats[key].ratio, THRESHOLD);
  const failed = judged.filter(({ key }) => !passes(key));
  const bounded = judged.length > 0 && failed.length === 0;
  const ok = bounded && samples.length >= MIN_SAMPLES && failure === null;
  const ratio = (key: SeriesKey) => `${stats[key].ratio.toFixed(2)}×`;

  let verdict: string;
  let verdictNb: string;
  if (failure !== null) {
    verdict = `Aborted at turn ${samples.length + 1}: ${failure}`;
    verdictNb = `Avbrutt på tur ${samples.length + 1}: ${failure}`;
  } else if (samples.length < MIN_SAMPLES) {
    verdict = `Insufficient samples — only ${samples.length}/${TURNS} turns completed`;
    verdictNb = `For få samples — bare ${samples.length}/${TURNS} turer fullført`;
  } else if (bounded) {
    verdict = `Bounds CONFIRMED — ${judged.map((s) => `${s.name} ${ratio(s.key)}`).join(', ')} (≤${THRESHOLD}× threshold)`;
    verdictNb = `Bounds BEKREFTET — ${judged.map((s) => `${s.nameNb} ${ratio(s.key)}`).join(', ')} (≤${THRESHOLD}× terskel)`;
  } else {
    verdict = `Bounds NOT confirmed — failed: ${failed.map((s) => `${s.name} (${ratio(s.key)})`).join(', ')} (need ≤${THRESHOLD}×)`;
    verdictNb = `Bounds IKKE bekreftet — feilet: ${failed.map((s) => `${s.nameNb} (${ratio(s.key)})`).join(', ')} (krever ≤${THRESHOLD}×)`;
  }
  return { ok, verdict, verdictNb, output: '', metrics: [], chart: [] };
}
