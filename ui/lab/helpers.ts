// The shared helpers through which every built-in lab test talks to the
// gateway, reads its headers and formats its log.
import { PRODUCT } from '../bridge/product';
import { DEFAULT_GATEWAY_ORIGIN } from '../data/defaults';
import { getCredential } from '../data/secrets/credentials';
import { useSettingsStore } from '../data/settings/settingsStore';
import { getDefaultModelForProvider } from '../models/api/catalog';
import { chatCompletion } from '../models/api/chatCompletion';
import { useModelStore } from '../models/stores/modelStore';
import type { ChatTurn, TurnResult, VantoTurnHeaders } from './contract';

export const CANCELLED = 'Cancelled';

/** A hung gateway must not keep a run going for ever. */
export const TURN_TIME_LIMIT_MS = 120_000;

/** Room for binary floating point, so a value exactly on a threshold counts as on it. */
export const EPSILON = 1e-9;
export const atLeast = (value: number, threshold: number) => value >= threshold - EPSILON;
export const atMost = (value: number, threshold: number) => value <= threshold + EPSILON;

export async function resolveVantoCreds(): Promise<{ baseURL: string; vantoKey: string }> {
  const { vantoEndpoint, vantoApiKey } = useSettingsStore.getState();
  const baseURL = vantoEndpoint || DEFAULT_GATEWAY_ORIGIN;
  const vantoKey = vantoApiKey || (await getCredential('VANTO_API_KEY')) || '';
  if (!vantoKey) throw new Error(`VANTO_API_KEY missing — sign in via ${PRODUCT.webHost} first.`);
  return { baseURL, vantoKey };
}

/** The leading decimal number of a header value; `fallback` when there is none. */
export function num(text: string | null | undefined, fallback = 0): number {
  if (text === undefined || text === null || text === '') return fallback;
  const match = /^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?/.exec(text);
  if (!match) return fallback;
  const value = parseFloat(match[0]);
  return Number.isFinite(value) ? value : fallback;
}

/** The leading integer of a header value; `fallback` when there is none. */
export function intNum(text: string | null | undefined, fallback = 0): number {
  if (text === undefined || text === null || text === '') return fallback;
  const match = /^\s*[-+]?\d+/.exec(text);
  if (!match) return fallback;
  const value = parseInt(match[0], 10);
  return Number.isFinite(value) ? value : fallback;
}

export function pad(value: unknown, width: number, right = false): string {
  const text = String(value);
  if (text.length >= width) return text;
  const fill = ' '.repeat(width - text.length);
  return right ? fill + text : text + fill;
}

export const pct = (fraction: number, decimals = 1) => `${(fraction * 100).toFixed(decimals)}%`;

export function sleep(ms: number, signal?: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) return reject(new Error(CANCELLED));
    const onAbort = () => {
      clearTimeout(timer);
      reject(new Error(CANCELLED));
    };
    const timer = setTimeout(() => {
      signal?.removeEventListener('abort', onAbort);
      resolve();
    }, ms);
    signal?.addEventListener('abort', onAbort, { once: true });
  });
}

const SECRET_HEADER = /key|token|auth|secret/i;

/** A product header's value as it may be shown, stored or exported. */
export function shownHeaderValue(name: string, value: string): string {
  return SECRET_HEADER.test(name) ? '••••••' : value;
}

function first(headers: Record<string, string>, ...names: string[]): string | undefined {
  for (const name of names) {
    const value = headers[name];
    if (value !== undefined && value !== '') return value;
  }
  return undefined;
}

export function parseVantoHeaders(headers: Record<string, string>): VantoTurnHeaders {
  const n = (...names: string[]) => num(first(headers, ...names));
  const i = (...names: string[]) => intNum(first(headers, ...names));
  const originalTokens = i('x-vanto-original-tokens', 'x-vanto-tokens-original');
  const compressedTokens = i('x-vanto-compressed-tokens', 'x-vanto-tokens-compressed');
  const tokensSaved = i('x-vanto-tokens-saved');
  const headerInvariantOk = originalTokens === 0 || Math.abs(originalTokens - (compressedTokens + tokensSaved)) <= 1;
  if (!headerInvariantOk) {
    console.warn(
      `[helpers] header invariant failed: original=${originalTokens} ≠ compressed=${compressedTokens} + saved=${tokensSaved}`,
    );
  }
  return {
    originalTokens,
    compressedTokens,
    tokensSaved,
    compressionRatio: n('x-vanto-compression-ratio'),
    headerInvariantOk,
    recallCount: i('x-vanto-recall-count', 'x-vanto-memories-recalled'),
    customerCharge: n('x-vanto-customer-charge-usd', 'x-vanto-customer-charge'),
    grossSavings: n('x-vanto-gross-savings-usd', 'x-vanto-gross-savings'),
    customerSavings: n('x-vanto-customer-savings-usd', 'x-vanto-savings-to-customer'),
    quorlanProfit: n('x-vanto-quorlan-profit-usd', 'x-vanto-quorlan-profit'),
    listpriceUsd: n('x-vanto-cost-basis-listprice-usd', 'x-vanto-cost-basis-listprice'),
    tier: first(headers, 'x-vanto-tier') ?? '',
    requestId: first(headers, 'x-vanto-request-id', 'x-request-id') ?? '',
    orvexLatencyMs: i('x-vanto-orvex-latency-ms'),
    oracleSize: i('x-vanto-orvex-oracle-size'),
    pinnedFacts: i('x-vanto-orvex-pinned-facts'),
    memoryKb: i('x-vanto-orvex-memory-kb'),
    bypassed: (first(headers, 'x-vanto-bypassed') ?? '').toLowerCase() === 'true',
  };
}

function withinTimeLimit<T>(work: Promise<T>): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, reject) => {
    timer = setTimeout(
      () => reject(new Error(`No answer from the gateway within ${TURN_TIME_LIMIT_MS / 1000} s`)),
      TURN_TIME_LIMIT_MS,
    );
  });
  return Promise.race([work, limit]).finally(() => clearTimeout(timer));
}

export async function sendTurn(
  base: string,
  key: string,
  messages: ChatTurn[],
  model: string,
  extraHeaders: Record<string, string> = {},
  signal?: AbortSignal,
): Promise<TurnResult> {
  if (signal?.aborted) throw new Error(CANCELLED);
  const started = performance.now();
  // The signal is not passed on: a turn in flight runs to its end.
  const answer = await withinTimeLimit(chatCompletion(base, key, messages.map((m) => ({ ...m })), model, extraHeaders));
  const latencyMs = Math.round(performance.now() - started);
  if (answer.status < 200 || answer.status > 299) {
    throw new Error(`HTTP ${answer.status}: ${(JSON.stringify(answer.data) ?? '').slice(0, 200)}`);
  }
  const headers: Record<string, string> = {};
  for (const [name, value] of Object.entries(answer.headers ?? {})) headers[name.toLowerCase()] = String(value);
  const content = answer.data?.choices?.[0]?.message?.content;
  const reply = typeof content === 'string' ? content : content == null ? '' : String(content);
  return { reply, headers, latencyMs, status: answer.status, vanto: parseVantoHeaders(headers) };
}

export async function pickTestModel(override?: string): Promise<string> {
  if (override && override.trim()) return override.trim();
  const models = useModelStore.getState().getAvailableModels();
  const cheap = models.find((m) => m.tier === 'fast' || m.tier === 'budget') ?? models[0];
  if (cheap) return cheap.id;
  try {
    const fallback = await getDefaultModelForProvider('vanto');
    if (fallback) return fallback;
  } catch {
    // The fixed model below answers.
  }
  return 'gpt-4o-mini';
}

/** Appends the user message, sends the whole conversation and appends the reply. */
export async function converse(
  base: string,
  key: string,
  history: ChatTurn[],
  user: string,
  model: string,
  extraHeaders: Record<string, string> = {},
  signal?: AbortSignal,
): Promise<TurnResult> {
  history.push({ role: 'user', content: user });
  const turn = await sendTurn(base, key, history, model, extraHeaders, signal);
  history.push({ role: 'assistant', content: turn.reply });
  return turn;
}

/** A pause between turns; a cancelled pause simply ends early. */
export async function pause(ms: number, signal: AbortSignal): Promise<void> {
  try {
    await sleep(ms, signal);
  } catch {
    // The loop looks at the signal before its next turn.
  }
}

export const errorMessage = (e: unknown) => (e instanceof Error ? e.message : String(e));
