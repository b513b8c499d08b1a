// The same eight turns with ORVEX and bypassed; passes when the ORVEX run was charged less.
import type { BuiltInLabTest, ChatTurn, LabTestContext, LabTestResult, TurnResult } from '../contract';
import { CANCELLED, converse, pad, pause, pickTestModel, resolveVantoCreds } from '../helpers';

export const meta: BuiltInLabTest['meta'] = {
  id: 'ab-cost-savings',
  name: 'A/B cost savings (real)',
  nameNb: 'A/B kost-besparelse (ekte)',
  summary: 'Sends the same 8 turns with ORVEX and with ORVEX bypassed, and compares what each run was really charged.',
  summaryNb: 'Sender de samme 8 turene med ORVEX og med ORVEX forbigått, og sammenligner hva hver kjøring faktisk kostet.',
  icon: 'sliders-horizontal',
  sortOrder: 270,
  durationEstimate: '~60s',
  hitsLiveApi: true,
  estimatedCostUsd: 0.04,
};

const PAUSE_MS = 700;
const BETWEEN_RUNS_MS = 1500;
const BYPASS_UPDATE = 'RO3 3.3';

const SYSTEM = 'You are a senior infrastructure consultant. Answer concisely and use earlier facts when relevant.';

const MESSAGES = [
  'Our platform team has 9 people, led by Sigrid Haugen, working from the Bergen office with a quarterly budget of $310,000.',
  'The primary Kubernetes cluster in eu-north has 24 nodes; the standby cluster in eu-west has 12 nodes.',
  'Data lives in PostgreSQL with 3 read replicas and a Redis cache; the targets are 50 ms p95 for reads and 120 ms for writes.',
  'The stack is Go services behind Envoy, Kafka for events and a React front end.',
  'Customers are on three SLA tiers: Bronze at 99.5 %, Silver at 99.9 % and Gold at 99.95 % with a 15-minute response.',
  'We are audited for ISO 27001 and SOC 2; the audit window is 3–21 March and the auditor is Nordvik Assurance.',
  'If we lose 3 nodes of the primary cluster at peak load, how much headroom do we have left?',
  'Summarise the facts I gave you in five bullet points.',
];

interface RunTotals {
  charge: number;
  listprice: number;
  gross: number;
  original: number;
  compressed: number;
  latency: number;
  turns: TurnResult[];
  bypassConfirmed: boolean;
}

async function oneRun(
  ctx: LabTestContext,
  baseURL: string,
  key: string,
  model: string,
  bypass: boolean,
): Promise<RunTotals> {
  const totals: RunTotals = { charge: 0, listprice: 0, gross: 0, original: 0, compressed: 0, latency: 0, turns: [], bypassConfirmed: false };
  const history: ChatTurn[] = [{ role: 'system', content: SYSTEM }];
  const headers: Record<string, string> = bypass ? { 'X-Vanto-Bypass': 'true' } : {};
  for (let i = 1; i <= MESSAGES.length && !ctx.signal.aborted; i++) {
    // A failed turn ends the whole test.
    const turn = await converse(baseURL, key, history, MESSAGES[i - 1] ?? '', model, headers, ctx.signal);
    const v = turn.vanto;
    totals.charge += v.customerCharge;
    totals.listprice += v.listpriceUsd;
    totals.gross += v.grossSavings;
    totals.original += v.originalTokens;
    totals.compressed += v.compressedTokens;
    totals.latency += turn.latencyMs;
    totals.turns.push(turn);
    if (v.bypassed) totals.bypassConfirmed = true;
    const row = [
      pad(i, 4, true),
      pad(`$${v.customerCharge.toFixed(8)}`, 14, true),
      pad(v.originalTokens, 8, true),
      pad(v.compressedTokens, 10, true),
      `${turn.latencyMs}ms`,
    ].join(' | ');
    ctx.log(bypass && v.bypassed ? `${row} (bypassed)` : row);
    await pause(PAUSE_MS, ctx.signal);
  }
  return totals;
}

const cancelled = (): LabTestResult => ({ ok: false, verdict: CANCELLED, output: '', metrics: [], chart: [] });

export async function run(ctx: LabTestContext): Promise<LabTestResult> {
  const { baseURL, vantoKey } = await resolveVantoCreds();
  const model = await pickTestModel(ctx.modelOverride);
  const tableHead = () => {
    ctx.log('Turn |  Customer charge | Original | Compressed | Latency');
    ctx.log('-----|------------------|----------|------------|--------');
  };
  ctx.log('=== A/B cost-savings comparison ===');
  ctx.log(`Endpoint: ${baseURL}`);
  ctx.log(`Model:    ${model}`);
  ctx.log(`Turns:    ${MESSAGES.length}  (sent twice — once with ORVEX, once with bypass)`);
  ctx.log('');
  ctx.log('--- Run A: ORVEX active ---');
  tableHead();
  const a = await oneRun(ctx, baseURL, vantoKey, model, false);
  if (ctx.signal.aborted) return cancelled();

  await pause(BETWEEN_RUNS_MS, ctx.signal);
  ctx.log('');
  ctx.log('--- Run B: ORVEX bypassed (X-Vanto-Bypass: true) ---');
  tableHead();
  const b = await oneRun(ctx, baseURL, vantoKey, model, true);
  if (ctx.signal.aborted) return cancelled();

  if (!b.bypassConfirmed) {
    ctx.log('');
    ctx.log('RO3 did not return X-Vanto-Bypassed: true on Run B. The bypass header was');
    ctx.log('likely ignored. This test needs the RO3 build that honours X-Vanto-Bypass');
    ctx.log(`(${BYPASS_UPDATE} or later). Until that build is deployed, Run A and Run B charges will look identical.`);
    return {
      ok: false,
      verdict: `RO3 build does not honour X-Vanto-Bypass yet — needs ${BYPASS_UPDATE} deploy`,
      verdictNb: `RO3-bygget respekterer ikke X-Vanto-Bypass ennå — trenger ${BYPASS_UPDATE}-deploy`,
      output: '',
      metrics: [],
      chart: [],
    };
  }

  const saved = b.charge - a.charge;
  const share = b.charge > 0 ? saved / b.charge : 0;
  ctx.log('');
  ctx.log('=== A/B COMPARISON ===');
  ctx.log(`${' '.repeat(28)}With ORVEX (A)    Without ORVEX (B)`);
  ctx.log(`Total customer charge:      $${pad(a.charge.toFixed(8), 13, true)}    $${pad(b.charge.toFixed(8), 13, true)}`);
  ctx.log(`Total original tokens:       ${pad(a.original, 13, true)}     ${pad(b.original, 13, true)}`);
  ctx.log(`Total compressed tokens:     ${pad(a.compressed, 13, true)}     ${pad(b.compressed, 13, true)}`);
  ctx.log(`Total latency:               ${pad(a.latency, 11, true)}ms     ${pad(b.latency, 11, true)}ms`);
  ctx.log('');
  ctx.log(`SAVED with ORVEX: $${saved.toFixed(8)} (${(share * 100).toFixed(1)}% of bypass charge)`);

  for (let i = 1; i <= MESSAGES.length; i++) {
    ctx.chartPoint('withOrvex', i, a.turns[i - 1]?.vanto.customerCharge ?? 0);
    ctx.chartPoint('bypassed', i, b.turns[i - 1]?.vanto.customerCharge ?? 0);
  }
  ctx.metric('totalChargeWithOrvexUsd', a.charge, 'USD');
  ctx.metric('totalChargeBypassedUsd', b.charge, 'USD');
  ctx.metric('measuredSavingsUsd', saved, 'USD');
  ctx.metric('measuredSavingsPercent', share * 100);
  ctx.metric('totalLatencyDeltaMs', a.latency - b.latency, 'ms');

  const ok = saved > 0;
  const percent = (share * 100).toFixed(1);
  return {
    ok,
    verdict: ok
      ? `ORVEX saved $${saved.toFixed(8)} (${percent}%) on this 8-turn run`
      : `ORVEX did NOT save money — bypass cost $${(-saved).toFixed(8)} less. Investigate.`,
    verdictNb: ok
      ? `ORVEX sparte $${saved.toFixed(8)} (${percent}%) på denne 8-turs-kjøringen`
      : `ORVEX sparte IKKE penger — bypass var $${(-saved).toFixed(8)} billigere. Undersøk.`,
    output: '',
    metrics: [],
    chart: [],
  };
}
