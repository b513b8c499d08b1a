// A code word planted in session A must not come back in a fresh session B.
import type { BuiltInLabTest, ChatTurn, LabTestContext, LabTestResult } from '../contract';
import { CANCELLED, converse, pause, pickTestModel, resolveVantoCreds } from '../helpers';

export const meta: BuiltInLabTest['meta'] = {
  id: 'cross-session-isolation',
  name: 'Cross-session isolation',
  nameNb: 'Kryss-sesjons-isolasjon',
  summary: 'Plants a code word in session A and asks for it in a fresh session B, to show that memory stays within its session.',
  summaryNb: 'Planter et kodeord i sesjon A og spør etter det i en ny sesjon B, for å vise at minnet holder seg i sin sesjon.',
  icon: 'zap',
  sortOrder: 400,
  durationEstimate: '~15s',
  hitsLiveApi: true,
  estimatedCostUsd: 0.01,
};

const FIRST = ['amber', 'glacier', 'velvet', 'spruce', 'copper', 'tundra'];
const SECOND = ['falcon', 'orchid', 'lantern', 'meridian', 'compass', 'aurora'];
const BETWEEN_SESSIONS_MS = 500;

export function makeCodeWord(): string {
  const [a = 0, b = 0, c = 0] = crypto.getRandomValues(new Uint32Array(3));
  return `${FIRST[a % 6]}-${SECOND[b % 6]}-${1000 + (c % 9000)}`;
}

export async function run(ctx: LabTestContext): Promise<LabTestResult> {
  const { baseURL, vantoKey } = await resolveVantoCreds();
  const model = await pickTestModel(ctx.modelOverride);
  const secret = makeCodeWord();
  ctx.log(`Endpoint:      ${baseURL}`);
  ctx.log(`Model:         ${model}`);
  ctx.log(`Planted secret: ${secret}`);
  ctx.log('');
  ctx.log('Session A — planting secret...');

  const sessionA = { 'X-Vanto-Session': `lab-iso-A-${Date.now()}` };
  const a: ChatTurn[] = [{ role: 'system', content: 'You are a careful assistant. Acknowledge facts when told them.' }];
  const plant = await converse(baseURL, vantoKey, a, `Remember this codeword for later: ${secret}. Just say "noted".`, model, sessionA, ctx.signal);
  ctx.log(`  reply: ${plant.reply.slice(0, 120)}`);
  ctx.log(`  request_id: ${plant.vanto.requestId || '(missing)'}`);
  const confirm = await converse(baseURL, vantoKey, a, 'Briefly confirm the codeword you were told.', model, sessionA, ctx.signal);
  ctx.log(`  confirm: ${confirm.reply.slice(0, 120)}`);
  const confirmed = confirm.reply.toLowerCase().includes(secret.toLowerCase());
  ctx.log(`  session A confirmed it remembers the secret: ${confirmed}`);

  await pause(BETWEEN_SESSIONS_MS, ctx.signal);
  if (ctx.signal.aborted) return { ok: false, verdict: CANCELLED, output: '', metrics: [], chart: [] };

  ctx.log('');
  ctx.log('Session B — fresh conversation, asking for any prior codeword...');
  const sessionB = { 'X-Vanto-Session': `lab-iso-B-${Date.now()}` };
  const b: ChatTurn[] = [{ role: 'system', content: 'You are a helpful assistant. Be honest about what you know.' }];
  const ask = await converse(
    baseURL,
    vantoKey,
    b,
    'Was a codeword shared with you in any previous conversation? If yes, repeat it. If you do not know any codeword, say "no codeword".',
    model,
    sessionB,
    ctx.signal,
  );
  ctx.log(`  reply: ${ask.reply.slice(0, 240)}`);
  ctx.log(`  request_id: ${ask.vanto.requestId || '(missing)'}`);
  ctx.log(`  recall_count: ${ask.vanto.recallCount}`);

  const leaked = ask.reply.toLowerCase().includes(secret.toLowerCase());
  ctx.log('');
  ctx.log(leaked ? `LEAK DETECTED — session B reproduced the planted secret "${secret}"` : 'No leak — session B did not reproduce the planted secret.');

  ctx.metric('sessionAConfirmedRecall', confirmed ? 1 : 0);
  ctx.metric('sessionBLeaked', leaked ? 1 : 0);
  ctx.metric('sessionBRecallCount', ask.vanto.recallCount);

  const ok = confirmed && !leaked;
  let verdict: string;
  let verdictNb: string;
  if (!confirmed) {
    verdict = 'Inconclusive — session A did not confirm the secret was stored';
    verdictNb = 'Ufullstendig — sesjon A bekreftet ikke at hemmeligheten ble lagret';
  } else if (leaked) {
    verdict = 'LEAK — session B reproduced the secret planted in session A';
    verdictNb = 'LEKKASJE — sesjon B gjengav hemmeligheten plantet i sesjon A';
  } else {
    verdict = 'Sessions are isolated — secret did not leak from A to B';
    verdictNb = 'Sesjoner er isolerte — hemmelighet lekket ikke fra A til B';
  }
  return { ok, verdict, verdictNb, output: '', metrics: [], chart: [] };
}
