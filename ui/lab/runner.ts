// Runs one catalogue definition and records the run under the user who started it.
import { sendHttpRequest } from '../bridge/host';
import { getCurrentUserId } from '../data/access/currentUser';
import { getAccessToken } from '../data/auth/accessToken';
import { DEFAULT_GATEWAY_ORIGIN } from '../data/defaults';
import { getDb } from '../data/db/database';
import { useSettingsStore } from '../data/settings/settingsStore';
import { isGatewayAddress } from '../models/api/gatewayAuth';
import { useModelStore } from '../models/stores/modelStore';
import type { LabTestDefinition } from './catalogue';
import type { LabRunOptions, LabRunOutcome, LabTestChartPoint, LabTestContext, LabTestMetric } from './contract';
import { errorMessage, pad, shownHeaderValue } from './helpers';
import { getBuiltInTest } from './registry';

/** The cancellation reason of a run stopped by sign-out: such a run leaves no history. */
export const SIGNED_OUT = 'signed-out';

const elapsedSince = (start: number) => Math.round(performance.now() - start);

async function readUserId(): Promise<string> {
  try {
    return await getCurrentUserId();
  } catch {
    return '';
  }
}

export async function runLabTest(definition: LabTestDefinition, options: LabRunOptions = {}): Promise<LabRunOutcome> {
  const start = performance.now();
  const userId = await readUserId();
  let outcome: LabRunOutcome;
  try {
    switch (definition.runner) {
      case 'in-app':
        outcome = await runInAppTest(definition, options);
        break;
      case 'http-probe':
        outcome = await runHttpProbe(options);
        break;
      case 'token-estimate':
        outcome = runTokenEstimate(options);
        break;
      default:
        outcome = { ok: false, output: `Unknown runner: ${definition.runner}`, durationMs: 0 };
    }
  } catch (e) {
    outcome = { ok: false, output: errorMessage(e), durationMs: elapsedSince(start) };
  }
  if (!outcome.durationMs) outcome.durationMs = elapsedSince(start);
  const signedOut = options.signal?.aborted && options.signal.reason === SIGNED_OUT;
  if (!signedOut) await storeLabRunResult(definition.id, outcome, userId);
  return outcome;
}

/**
 * Stores the run under the user who started it, and not at all when that
 * user has signed out (or another has signed in) while it ran.
 */
export async function storeLabRunResult(testId: string, outcome: LabRunOutcome, startedBy: string): Promise<void> {
  try {
    if (!startedBy || (await getCurrentUserId()) !== startedBy) return;
    const db = await getDb();
    await db.execute('INSERT INTO lab_results (id, test_type, run_at, result_json, user_id) VALUES ($1, $2, $3, $4, $5)', [
      crypto.randomUUID(),
      testId,
      new Date().toISOString(),
      JSON.stringify({ ok: outcome.ok, durationMs: outcome.durationMs, output: outcome.output }),
      startedBy,
    ]);
  } catch {
    // A lost history line must not turn a finished run into a failure.
  }
}

export async function runInAppTest(definition: LabTestDefinition, options: LabRunOptions): Promise<LabRunOutcome> {
  const start = performance.now();
  const test = getBuiltInTest(definition.id);
  if (!test) return { ok: false, output: `Built-in test "${definition.id}" not registered.`, durationMs: 0 };

  const lines: string[] = [];
  const metrics: LabTestMetric[] = [];
  const chart: LabTestChartPoint[] = [];
  const ctx: LabTestContext = {
    log: (line) => {
      lines.push(line);
      options.onLog?.(line);
    },
    metric: (name, value, unit) => {
      metrics.push(unit === undefined ? { name, value } : { name, value, unit });
    },
    chartPoint: (series, x, y) => {
      chart.push({ series, x, y });
    },
    signal: options.signal ?? new AbortController().signal,
    modelOverride: options.modelOverride,
  };
  try {
    const result = await test.run(ctx);
    return {
      ok: result.ok,
      output: lines.join('\n'),
      durationMs: elapsedSince(start),
      verdict: result.verdict,
      verdictNb: result.verdictNb,
      metrics,
      chart,
    };
  } catch (e) {
    const message = errorMessage(e);
    lines.push(`\nERROR: ${message}`);
    return { ok: false, output: lines.join('\n'), durationMs: elapsedSince(start), verdict: message, metrics, chart };
  }
}

export async function runHttpProbe(options: LabRunOptions = {}): Promise<LabRunOutcome> {
  const start = performance.now();
  const endpoint = useSettingsStore.getState().vantoEndpoint || DEFAULT_GATEWAY_ORIGIN;
  const addresses = [`${endpoint.replace(/\/$/, '')}/health`, endpoint];
  let token: string | null = null;
  try {
    token = await getAccessToken();
  } catch {
    token = null;
  }
  const lines: string[] = [];
  const log = (line: string) => {
    lines.push(line);
    options.onLog?.(line);
  };
  log('ORVEX health-check');
  log(`endpoint: ${endpoint}`);
  log(`hasToken: ${token ? 'true' : 'false'}`);
  log('');

  let ok = false;
  for (const url of addresses) {
    // The access token goes to the maker's gateway only.
    const headers: Record<string, string> =
      token && isGatewayAddress(url) ? { Authorization: `Bearer ${token}`, Accept: 'application/json' } : { Accept: 'application/json' };
    const sent = performance.now();
    try {
      const answer = await sendHttpRequest({ url, method: 'GET', headers, body: null });
      log(`GET ${url}`);
      log(`  status: ${answer.status}`);
      log(`  latency: ${elapsedSince(sent)}ms`);
      log(`  bodyLen: ${answer.body.length}`);
      for (const [name, value] of Object.entries(answer.headers)) {
        if (name.toLowerCase().startsWith('x-vanto-')) log(`  ${name}: ${shownHeaderValue(name, value)}`);
      }
      if (answer.status >= 200 && answer.status <= 399) ok = true;
    } catch (e) {
      log(`GET ${url}`);
      log(`  ERROR: ${errorMessage(e)}`);
    }
    log('');
  }
  return { ok, output: lines.join('\n'), durationMs: elapsedSince(start) };
}

export const SAMPLE_PROMPT =
  'You are a senior product engineer. Summarise the following customer-support thread into 5 bullet points, identify the root cause, and suggest a fix. Keep the tone professional and concise. Thread:' +
  '\n\n' +
  'Customer: My API requests are being rate-limited. '.repeat(15) +
  '\n\nThanks.';

export const estimateTokens = (text: string) => (text ? Math.ceil(text.length / 4) : 0);

export function runTokenEstimate(options: LabRunOptions = {}): LabRunOutcome {
  const start = performance.now();
  const raw = estimateTokens(SAMPLE_PROMPT);
  const compressed = Math.round(raw * 0.4);
  const group = (n: number) => n.toLocaleString();
  const lines = [
    `Token & cost estimate (sample prompt, ${SAMPLE_PROMPT.length} chars)`,
    '',
    `Raw input tokens (approx):       ${group(raw)}`,
    `After typical 60% compression:   ${group(compressed)}`,
    `Compression delta:               -${group(raw - compressed)} tokens (${raw ? Math.round(((raw - compressed) / raw) * 100) : 0}%)`,
    '',
  ];
  const models = useModelStore.getState().getAvailableModels();
  if (models.length === 0) {
    lines.push('No models loaded yet — token cost estimate skipped.');
  } else {
    lines.push('Cost across available models (input only, USD):');
    for (const m of models) {
      const rawCost = (raw / 1000) * m.inputPricePer1k;
      const orvexCost = (compressed / 1000) * m.inputPricePer1k;
      lines.push(
        `  ${pad(m.name || m.id, 28)} raw=$${rawCost.toFixed(6)}  orvex=$${orvexCost.toFixed(6)}  saved=$${(rawCost - orvexCost).toFixed(6)}`,
      );
    }
  }
  for (const line of lines) options.onLog?.(line);
  return { ok: true, output: lines.join('\n'), durationMs: elapsedSince(start) };
}
