// One fresh turn; passes when its money headers are present and split 60/40.
import type { BuiltInLabTest, ChatTurn, LabTestContext, LabTestResult } from '../contract';
import { EPSILON, atLeast, atMost, converse, pad, pickTestModel, resolveVantoCreds } from '../helpers';

export const meta: BuiltInLabTest['meta'] = {
  id: 'first-turn-billing',
  name: 'First-turn billing integrity',
  nameNb: 'Førsteturs-billing-integritet',
  summary: 'Sends one fresh chat turn and checks that its billing headers are there from the first message, split 60/40.',
  summaryNb: 'Sender én ny chattur og sjekker at faktureringshodene er der fra første melding, fordelt 60/40.',
  icon: 'target',
  sortOrder: 300,
  durationEstimate: '~5s',
  hitsLiveApi: true,
  estimatedCostUsd: 0.001,
};

const SPLIT_TOLERANCE_USD = 0.0001;
const CUSTOMER_SHARE = 0.6;
const SHARE_SLACK = 0.05;

export async function run(ctx: LabTestContext): Promise<LabTestResult> {
  const { baseURL, vantoKey } = await resolveVantoCreds();
  const model = await pickTestModel(ctx.modelOverride);
  ctx.log(`Endpoint: ${baseURL}`);
  ctx.log(`Model:    ${model}`);
  ctx.log('');
  ctx.log('Sending one fresh chat turn...');

  const history: ChatTurn[] = [{ role: 'system', content: 'You are a brief assistant.' }];
  const turn = await converse(baseURL, vantoKey, history, 'Reply with just "OK" and nothing else.', model, {}, ctx.signal);
  const v = turn.vanto;

  ctx.log(`Reply: ${turn.reply.slice(0, 80)}`);
  ctx.log(`Latency: ${turn.latencyMs}ms`);
  ctx.log('');
  ctx.log('Billing headers:');
  const row = (label: string, value: string) => ctx.log(`  ${pad(`${label}:`, 23)}${value}`);
  row('customer_charge_usd', v.customerCharge.toFixed(8));
  row('gross_savings_usd', v.grossSavings.toFixed(8));
  row('customer_savings_usd', v.customerSavings.toFixed(8));
  row('quorlan_profit_usd', v.quorlanProfit.toFixed(8));
  row('listprice_usd', v.listpriceUsd.toFixed(8));
  row('tier', v.tier || '(missing)');
  row('request_id', v.requestId || '(missing)');

  ctx.metric('customerChargeUsd', v.customerCharge, 'USD');
  ctx.metric('grossSavingsUsd', v.grossSavings, 'USD');
  ctx.metric('customerSavingsUsd', v.customerSavings, 'USD');
  ctx.metric('quorlanProfitUsd', v.quorlanProfit, 'USD');

  const issues: string[] = [];
  if (!(v.customerCharge > 0 || v.grossSavings > 0 || v.customerSavings > 0 || v.quorlanProfit > 0)) {
    issues.push('No billing signal at all — RO3 skipped the billing pipeline');
  }
  if (v.grossSavings > 0) {
    const sum = v.customerSavings + v.quorlanProfit;
    const drift = Math.abs(sum - v.grossSavings);
    if (drift > SPLIT_TOLERANCE_USD + EPSILON) {
      issues.push(
        `60/40 split drift: customer ${v.customerSavings.toFixed(8)} + quorlan ${v.quorlanProfit.toFixed(8)} = ` +
          `${sum.toFixed(8)} ≠ gross ${v.grossSavings.toFixed(8)} (drift ${drift.toFixed(8)})`,
      );
    }
    const share = v.customerSavings / v.grossSavings;
    if (!atLeast(share, CUSTOMER_SHARE - SHARE_SLACK) || !atMost(share, CUSTOMER_SHARE + SHARE_SLACK)) {
      issues.push(
        `Customer share ${(share * 100).toFixed(1)}% outside expected ${CUSTOMER_SHARE * 100}% (±${SHARE_SLACK * 100}pp)`,
      );
    }
    ctx.metric('customerShareOfGross', share);
  }
  if (!v.requestId) issues.push('X-Vanto-Request-Id missing — no way to correlate this charge in audit logs');

  ctx.log('');
  if (issues.length === 0) {
    ctx.log('All billing invariants OK.');
  } else {
    ctx.log(`Found ${issues.length} billing issue${issues.length === 1 ? '' : 's'}:`);
    for (const issue of issues) ctx.log(`  - ${issue}`);
  }

  const ok = issues.length === 0;
  return {
    ok,
    verdict: ok
      ? 'Billing pipeline fired from turn 1 with a clean 60/40 split'
      : `${issues.length} billing issue${issues.length === 1 ? '' : 's'} found — see log`,
    verdictNb: ok
      ? 'Billing-pipelinen fyrte fra tur 1 med ren 60/40-splitt'
      : `${issues.length} billing-problem${issues.length === 1 ? '' : 'er'} funnet — se logg`,
    output: '',
    metrics: [],
    chart: [],
  };
}
