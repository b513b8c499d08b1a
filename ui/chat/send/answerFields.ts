// What an answer message takes from the gateway's headers, and how an
// error event of the stream relay is read.
import type { ChatMessage } from '../../data/chatRecords';
import type { GatewayHeaderInfo } from '../lib/gatewayHeaders';

/** The streamed answer's fields from the headers. */
export function streamedHeaderFields(info: GatewayHeaderInfo, firstTurn: boolean): Partial<ChatMessage> {
  const f: Partial<ChatMessage> = {};
  const counts = [
    'tokensSaved', 'tokensSavedCustomer', 'tokensSavedQuorlan', 'listpriceUsd', 'recallCount', 'compressionRatio',
    'grossSavings', 'customerSavings', 'quorlanProfit', 'enterpriseDiscountPctApplied', 'originalTokens', 'compressedTokens',
  ] as const;
  for (const name of counts) if (info[name] > 0) f[name] = info[name];
  if (info.tier) f.tier = info.tier;
  if (info.billingDegradedReason) f.billingDegradedReason = info.billingDegradedReason;
  if (info.requestId) f.requestId = info.requestId;
  if (info.recallKeywords.length > 0) f.recallKeywords = info.recallKeywords;
  if (info.recallSources.length > 0) f.recallSources = info.recallSources;
  if (info.kvr.confidence > 0) f.kvrData = info.kvr;
  if (info.balanceAfter !== null) f.balanceAfter = info.balanceAfter;
  f.customerCharge = info.customerCharge;
  f.customerType = info.customerType;
  f.balanceEstimated = info.balanceEstimated;
  f.mode = info.mode;
  f.firstTurn = firstTurn && !(info.recallCount > 0);
  return f;
}

/** The non-streamed answer's fields from the headers (no compression ratio there). */
export function batchHeaderFields(info: GatewayHeaderInfo, firstTurn: boolean): Partial<ChatMessage> {
  const f: Partial<ChatMessage> = {
    tokensSaved: info.tokensSaved,
    tokensSavedCustomer: info.tokensSavedCustomer,
    tokensSavedQuorlan: info.tokensSavedQuorlan,
    listpriceUsd: info.listpriceUsd,
    recallCount: info.recallCount,
    recallKeywords: info.recallKeywords,
    recallSources: info.recallSources,
    originalTokens: info.originalTokens,
    compressedTokens: info.compressedTokens,
    grossSavings: info.grossSavings,
    customerSavings: info.customerSavings,
    customerCharge: info.customerCharge,
    quorlanProfit: info.quorlanProfit,
    customerType: info.customerType,
    balanceAfter: info.balanceAfter,
    balanceEstimated: info.balanceEstimated,
    mode: info.mode,
    requestId: info.requestId,
    firstTurn: firstTurn && !(info.recallCount > 0),
  };
  if (info.tier) f.tier = info.tier;
  if (info.billingDegradedReason) f.billingDegradedReason = info.billingDegradedReason;
  if (info.enterpriseDiscountPctApplied > 0) f.enterpriseDiscountPctApplied = info.enterpriseDiscountPctApplied;
  return f;
}

export type StreamError =
  | { kind: 'status'; status: number; body: string; text: string }
  | { kind: 'kind'; name: string; detail: string; text: string };

/** Reads a "chat-stream-error" payload; one that does not parse is its own text with status 0. */
export function readStreamError(payload: unknown): StreamError {
  const text = typeof payload === 'string' ? payload : JSON.stringify(payload);
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { kind: 'status', status: 0, body: '', text };
  }
  const o = typeof parsed === 'object' && parsed !== null ? (parsed as Record<string, unknown>) : {};
  if (typeof o.status === 'number') return { kind: 'status', status: o.status, body: typeof o.body === 'string' ? o.body : '', text };
  if (typeof o.kind === 'string') return { kind: 'kind', name: o.kind, detail: typeof o.detail === 'string' ? o.detail : '', text };
  return { kind: 'status', status: 0, body: '', text };
}

/** The text a chunk payload carries, or null. */
export function chunkText(payload: unknown): string | null {
  if (typeof payload !== 'string') return null;
  let data: any;
  try {
    data = JSON.parse(payload);
  } catch {
    return null;
  }
  const candidates = [data?.choices?.[0]?.delta?.content, data?.delta?.text, data?.content_block?.text];
  for (const c of candidates) if (typeof c === 'string' && c !== '') return c;
  return null;
}
