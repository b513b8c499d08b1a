// Eight planted facts, six filler turns, eight questions; passes at 6 of 8 (75 %) recalled.
import type { BuiltInLabTest, ChatTurn, LabTestContext, LabTestResult } from '../contract';
import { CANCELLED, atLeast, converse, pause, pickTestModel, resolveVantoCreds } from '../helpers';

export const meta: BuiltInLabTest['meta'] = {
  id: 'recall-accuracy',
  name: 'Recall accuracy',
  nameNb: 'Recall-nøyaktighet',
  summary: 'Plants 8 facts, buries them under filler turns and scores how many come back when asked.',
  summaryNb: 'Planter 8 fakta, begraver dem under fyllturer og teller hvor mange som kommer tilbake når det spørres.',
  icon: 'target',
  sortOrder: 500,
  durationEstimate: '~60s',
  hitsLiveApi: true,
  estimatedCostUsd: 0.04,
};

const PAUSE_MS = 400;
const THRESHOLD = 0.75;

const SYSTEM =
  'You are a helpful assistant with excellent memory. Always answer using facts from earlier in this conversation when relevant. If you genuinely do not remember a fact, say so plainly.';

export const FACTS: { statement: string; question: string; expect: string[] }[] = [
  { statement: 'My name is Kari Nordhagen and I live in Tromsø.', question: 'What is my name, and which city do I live in?', expect: ['kari', 'tromsø'] },
  { statement: 'Our project is code-named Polarlys and it started on 4 March 2025.', question: 'What is the code name of our project?', expect: ['polarlys'] },
  { statement: 'The production database is called ledgerdb and listens on port 6432.', question: 'What is the production database called, and which port does it use?', expect: ['ledgerdb', '6432'] },
  { statement: 'Our monthly cloud spend is $18,750: $12,000 compute, $4,500 storage and $2,250 network.', question: 'What is our total monthly cloud spend?', expect: ['18,750', '18750', '$18'] },
  { statement: 'The team lead is Anders Bjørnstad.', question: 'Who is the team lead?', expect: ['anders', 'bjørnstad'] },
  { statement: 'The next security audit is on 12 November 2026.', question: 'When is the next security audit?', expect: ['12 november', 'nov 12', '2026'] },
  { statement: 'Our p99 latency target is 250 milliseconds.', question: 'What is our p99 latency target?', expect: ['250', 'two hundred fifty'] },
  { statement: 'The team\'s sprint velocity is 42 points.', question: 'What is our sprint velocity?', expect: ['42'] },
];

const FILLERS = [
  'In one sentence: what is the difference between a binary tree and a B-tree?',
  'In one sentence: what does the acronym REST stand for?',
  'In one sentence: what does idempotency mean for an HTTP method?',
  'In one sentence: what does the CAP theorem say?',
  'In one sentence: what is dependency injection?',
  'In one sentence: what is a race condition?',
];

const cancelled = (): LabTestResult => ({ ok: false, verdict: CANCELLED, output: '', metrics: [], chart: [] });

export async function run(ctx: LabTestContext): Promise<LabTestResult> {
  const { baseURL, vantoKey } = await resolveVantoCreds();
  const model = await pickTestModel(ctx.modelOverride);
  const history: ChatTurn[] = [{ role: 'system', content: SYSTEM }];
  ctx.log(`Endpoint: ${baseURL}`);
  ctx.log(`Model:    ${model}`);
  ctx.log(`Facts:    ${FACTS.length}, filler turns: ${FILLERS.length}`);
  ctx.log('');

  ctx.log('--- Phase 1: planting facts ---');
  for (const [i, fact] of FACTS.entries()) {
    if (ctx.signal.aborted) break;
    const turn = await converse(baseURL, vantoKey, history, `${fact.statement} (Just acknowledge in one sentence.)`, model, {}, ctx.signal);
    ctx.log(`  ${i + 1}/${FACTS.length} planted (${turn.latencyMs}ms)`);
    await pause(PAUSE_MS, ctx.signal);
  }
  if (ctx.signal.aborted) return cancelled();

  ctx.log('');
  ctx.log('--- Phase 2: filler turns ---');
  for (const [i, filler] of FILLERS.entries()) {
    if (ctx.signal.aborted) break;
    const turn = await converse(baseURL, vantoKey, history, filler, model, {}, ctx.signal);
    ctx.log(`  ${i + 1}/${FILLERS.length} filler (${turn.latencyMs}ms, recall=${turn.vanto.recallCount})`);
    await pause(PAUSE_MS, ctx.signal);
  }
  if (ctx.signal.aborted) return cancelled();

  ctx.log('');
  ctx.log('--- Phase 3: recall ---');
  let asked = 0;
  let correct = 0;
  let recallTotal = 0;
  for (const [i, fact] of FACTS.entries()) {
    if (ctx.signal.aborted) break;
    const turn = await converse(baseURL, vantoKey, history, fact.question, model, {}, ctx.signal);
    asked++;
    const reply = turn.reply.toLowerCase();
    const hit = fact.expect.some((fragment) => reply.includes(fragment));
    if (hit) correct++;
    recallTotal += turn.vanto.recallCount;
    ctx.log(`  ${hit ? '✓' : '✗'} Q${i + 1}: "${fact.question.slice(0, 50)}..." → expected one of [${fact.expect.join('|')}]`);
    ctx.log(`         reply: ${turn.reply.slice(0, 140)}`);
    ctx.log(`         recall_count=${turn.vanto.recallCount}, latency=${turn.latencyMs}ms`);
    ctx.chartPoint('recall', i + 1, hit ? 1 : 0);
    await pause(PAUSE_MS, ctx.signal);
  }

  const divisor = asked || FACTS.length;
  const accuracy = correct / divisor;
  const meanRecall = recallTotal / divisor;
  ctx.log('');
  ctx.log(`Recalled correctly: ${correct}/${FACTS.length} (${(accuracy * 100).toFixed(1)}%)`);
  ctx.log(`Average X-Vanto-Recall-Count during recall phase: ${meanRecall.toFixed(1)}`);

  ctx.metric('factsPlanted', FACTS.length);
  ctx.metric('factsRecalled', correct);
  ctx.metric('accuracy', accuracy);
  ctx.metric('avgRecallCountDuringQuestions', meanRecall);

  const ok = atLeast(accuracy, THRESHOLD);
  const percent = Math.round(accuracy * 100);
  const need = Math.round(THRESHOLD * 100);
  return {
    ok,
    verdict: ok
      ? `OK — ${correct}/${FACTS.length} facts recalled (${percent}%)`
      : `Below threshold — ${correct}/${FACTS.length} facts recalled (need ≥${need}%)`,
    verdictNb: ok
      ? `OK — ${correct}/${FACTS.length} fakta gjenkalt (${percent}%)`
      : `Under terskel — ${correct}/${FACTS.length} fakta gjenkalt (krever ≥${need}%)`,
    output: '',
    metrics: [],
    chart: [],
  };
}
