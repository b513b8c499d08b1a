// Ten turns through the gateway; passes when the late turns are compressed by 30 % or more.
import type { BuiltInLabTest, ChatTurn, LabTestContext, LabTestResult } from '../contract';
import { atLeast, converse, errorMessage, pad, pause, pct, pickTestModel, resolveVantoCreds } from '../helpers';

export const meta: BuiltInLabTest['meta'] = {
  id: 'compression-savings',
  name: 'ORVEX compression savings',
  nameNb: 'ORVEX kompresjon-besparelse',
  summary: 'Runs a 10-turn conversation through ORVEX and reports the token compression of every turn.',
  summaryNb: 'Kjører en samtale på 10 turer gjennom ORVEX og viser tokenkompresjonen for hver tur.',
  icon: 'sliders-horizontal',
  sortOrder: 100,
  durationEstimate: '~30s',
  hitsLiveApi: true,
  estimatedCostUsd: 0.02,
};

const TURNS = 10;
const PAUSE_MS = 800;
const MIN_TURNS = 5;
const LATE_WINDOW = 5;
const THRESHOLD = 0.3;

const SYSTEM = 'You are a senior software engineering consultant. Answer concisely.';

const MESSAGES = [
  'Project Halvard has a team of 12 engineers led by Ingrid Solberg. The budget is $480,000 and the deadline is 30 September.',
  'The API server runs at 10.20.4.17 on port 8443, and the PostgreSQL database at 10.20.4.31 on port 5433.',
  'The database holds 1.8 TB today, the p99 latency target is 180 ms, and storage is on replicated NVMe volumes.',
  'Monthly cloud costs: compute $14,200, storage $3,900, network $2,100 — $20,200 in total.',
  'The security audit is on 14 November; API keys rotate every 90 days and all data is encrypted with AES-256.',
  'What is the total monthly cloud cost?',
  'Which port does the database listen on?',
  'Who leads the team, and what is the budget?',
  'When is the security audit?',
  'What is the p99 latency target?',
];

export async function run(ctx: LabTestContext): Promise<LabTestResult> {
  const { baseURL, vantoKey } = await resolveVantoCreds();
  const model = await pickTestModel(ctx.modelOverride);
  ctx.log(`Endpoint: ${baseURL}`);
  ctx.log(`Model:    ${model}`);
  ctx.log(`Turns:    ${TURNS}`);
  ctx.log('');
  ctx.log('Turn | Original | Compressed | Saved   | Ratio  | Recalls | Latency');
  ctx.log('-----|----------|------------|---------|--------|---------|--------');

  const history: ChatTurn[] = [{ role: 'system', content: SYSTEM }];
  let totalOriginal = 0;
  let totalCompressed = 0;
  let totalSaved = 0;
  let completed = 0;
  const ratios: number[] = [];

  for (let i = 1; i <= TURNS && !ctx.signal.aborted; i++) {
    let turn;
    try {
      turn = await converse(baseURL, vantoKey, history, MESSAGES[i - 1] ?? '', model, {}, ctx.signal);
    } catch (e) {
      ctx.log(`${pad(i, 4, true)} | ERROR: ${errorMessage(e)}`);
      break;
    }
    const v = turn.vanto;
    totalOriginal += v.originalTokens;
    totalCompressed += v.compressedTokens;
    totalSaved += v.tokensSaved;
    completed++;
    ratios.push(v.compressionRatio);
    ctx.log(
      [
        pad(i, 4, true),
        pad(v.originalTokens, 8, true),
        pad(v.compressedTokens, 10, true),
        pad(v.tokensSaved, 7, true),
        pad(pct(v.compressionRatio), 6, true),
        pad(v.recallCount, 7, true),
        `${turn.latencyMs}ms`,
      ].join(' | '),
    );
    ctx.chartPoint('original', i, v.originalTokens);
    ctx.chartPoint('compressed', i, v.compressedTokens);
    await pause(PAUSE_MS, ctx.signal);
  }

  const mean = (xs: number[]) => (xs.length ? xs.reduce((a, b) => a + b, 0) / xs.length : 0);
  const n = ratios.length;
  const average = mean(ratios);
  const late = mean(ratios.slice(-LATE_WINDOW));
  ctx.log('');
  ctx.log('--- Totals ---');
  ctx.log(`Original tokens:   ${totalOriginal.toLocaleString()}`);
  ctx.log(`Compressed tokens: ${totalCompressed.toLocaleString()}`);
  ctx.log(`Saved tokens:      ${totalSaved.toLocaleString()}`);
  ctx.log(`Average ratio:      ${pct(average)}`);
  ctx.log(`Late-turn average:  ${pct(late)} (turns ${Math.max(1, n - 4)}–${n})`);

  ctx.metric('totalOriginalTokens', totalOriginal, 'tokens');
  ctx.metric('totalCompressedTokens', totalCompressed, 'tokens');
  ctx.metric('totalSavedTokens', totalSaved, 'tokens');
  ctx.metric('avgCompressionRatio', average);
  ctx.metric('lateCompressionRatio', late);
  ctx.metric('turnsCompleted', completed);

  const ok = completed >= MIN_TURNS && atLeast(late, THRESHOLD);
  return {
    ok,
    verdict: ok
      ? `OK — late-turn compression averaged ${pct(late)} across ${completed} turns`
      : `Below threshold — late-turn compression ${pct(late)} (need ≥${pct(THRESHOLD, 0)})`,
    verdictNb: ok
      ? `OK — sen-tur kompresjon snitt ${pct(late)} over ${completed} turer`
      : `Under terskel — sen-tur kompresjon ${pct(late)} (krever ≥${pct(THRESHOLD, 0)})`,
    output: '',
    metrics: [],
    chart: [],
  };
}
