// The gateway's "X-Vanto-" response headers read into one record, plus the
// small readers used on error answers. Pure; nothing here throws.
import type { BillingMode, KvrRecord, RecallSource } from '../../data/chatRecords';
import {
  headerFloat,
  headerInt,
  headerJsonArray,
  headerList,
  headerMoney,
  headerNullableFloat,
  isTruthyHeader,
  splitList,
} from './headerValues';

export interface GatewayHeaderInfo {
  tokensSaved: number;
  tokensSavedCustomer: number;
  tokensSavedQuorlan: number;
  listpriceUsd: number;
  tier: string;
  originalTokens: number;
  compressedTokens: number;
  grossSavings: number;
  customerSavings: number;
  customerCharge: number;
  quorlanProfit: number;
  customerType: 'api' | 'credit';
  compressionRatio: number;
  memoryUsage: number;
  recallCount: number;
  recallKeywords: string[];
  recallSources: RecallSource[];
  balanceAfter: number | null;
  balanceEstimated: boolean;
  mode: BillingMode;
  billingDegradedReason: string;
  enterpriseDiscountPctApplied: number;
  requestId: string;
  kvr: KvrRecord;
}

/** A `Headers`-like collection or a plain map; names are matched without regard to case. */
export type HeaderSource = { get(name: string): string | null } | Record<string, string | undefined>;

type Lookup = (name: string) => string | undefined;

function lookupOf(source: HeaderSource): Lookup {
  if (typeof (source as { get?: unknown }).get === 'function') {
    const headers = source as { get(name: string): string | null };
    return (name) => headers.get(name) ?? undefined;
  }
  const map = new Map<string, string>();
  for (const [k, v] of Object.entries(source as Record<string, string | undefined>)) {
    const key = k.toLowerCase();
    if (typeof v === 'string' && !map.has(key)) map.set(key, v);
  }
  return (name) => map.get(name.toLowerCase());
}

const oneOf = <T extends string>(value: string | undefined, allowed: readonly T[]): T | undefined =>
  allowed.includes(value as T) ? (value as T) : undefined;

const text = (value: string | undefined): string => value ?? '';
const nonEmpty = (value: string | undefined): string | undefined => (value ? value : undefined);

/** The first header when present at all (even empty), else the legacy one. */
function moneyPair(get: Lookup, name: string, legacy: string): number {
  const first = get(name);
  return headerMoney(first !== undefined ? first : get(legacy));
}

const MODES = ['passive', 'first-turn', 'passthrough', 'degraded'] as const;
const COMPLIANCE = ['ok', 'failed', 'not_applicable'] as const;
const SOURCES_STATUS = ['validated', 'available', 'unavailable'] as const;
const KVR_STATUS = ['verified', 'partial', 'failed'] as const;
const TRUST = ['high', 'medium', 'low', 'critical'] as const;
const DATA_SOURCE = ['training-data', 'orvex-memory', 'mixed'] as const;

function withoutUnset<T extends object>(record: T): T {
  for (const key of Object.keys(record) as (keyof T)[]) if (record[key] === undefined) delete record[key];
  return record;
}

function parseKvrHeaders(get: Lookup): KvrRecord {
  return withoutUnset<KvrRecord>({
    confidence: headerInt(get('X-Vanto-KVR-Confidence')),
    level: text(get('X-Vanto-KVR-Level')),
    sources: headerJsonArray(get('X-Vanto-KVR-Sources')),
    alignment: text(get('X-Vanto-KVR-Alignment')),
    alignmentChecks: headerJsonArray(get('X-Vanto-KVR-Alignment-Checks')),
    processId: text(get('X-Vanto-KVR-Process-Id')),
    processSteps: headerList(get('X-Vanto-KVR-Process-Steps')),
    sourceCount: headerInt(get('X-Vanto-KVR-Source-Count')),
    compliance: oneOf(get('X-Vanto-KVR-Compliance'), COMPLIANCE),
    sourcesStatus: oneOf(get('X-Vanto-KVR-Sources-Status'), SOURCES_STATUS),
    status: oneOf(get('X-Vanto-KVR-Status'), KVR_STATUS),
    source: nonEmpty(get('X-Vanto-KVR-Source')),
    trust: oneOf(get('X-Vanto-KVR-Trust'), TRUST),
    kvrVersion: nonEmpty(get('X-Vanto-KVR-Version')),
    dataSource: oneOf(get('X-Vanto-KVR-Data-Source'), DATA_SOURCE),
    dataSourceLabel: nonEmpty(get('X-Vanto-KVR-Data-Source-Label')),
  });
}

export function parseGatewayHeaders(headers: HeaderSource): GatewayHeaderInfo {
  const get = lookupOf(headers);
  return {
    tokensSaved: headerInt(get('X-Vanto-Tokens-Saved')),
    tokensSavedCustomer: headerInt(get('X-Vanto-Tokens-Saved-Customer')),
    tokensSavedQuorlan: headerInt(get('X-Vanto-Tokens-Saved-Quorlan')),
    listpriceUsd: moneyPair(get, 'X-Vanto-Cost-Basis-Listprice-Usd', 'X-Vanto-Cost-Basis-Listprice'),
    tier: text(get('X-Vanto-Tier')),
    originalTokens: headerInt(get('X-Vanto-Original-Tokens')),
    compressedTokens: headerInt(get('X-Vanto-Compressed-Tokens')),
    grossSavings: moneyPair(get, 'X-Vanto-Gross-Savings-Usd', 'X-Vanto-Gross-Savings'),
    customerSavings: moneyPair(get, 'X-Vanto-Customer-Savings-Usd', 'X-Vanto-Savings-To-Customer'),
    customerCharge: moneyPair(get, 'X-Vanto-Customer-Charge-Usd', 'X-Vanto-Customer-Charge'),
    quorlanProfit: moneyPair(get, 'X-Vanto-Quorlan-Profit-Usd', 'X-Vanto-Quorlan-Profit'),
    customerType: get('X-Vanto-Customer-Type') === 'api' ? 'api' : 'credit',
    compressionRatio: headerFloat(get('X-Vanto-Compression-Ratio')),
    memoryUsage: headerInt(get('X-Vanto-Memory-Usage')),
    recallCount: headerInt(get('X-Vanto-Recall-Count')),
    recallKeywords: splitList(get('X-Vanto-Recall-Keywords')),
    recallSources: parseRecallSources(get('X-Vanto-Recall-Sources')),
    balanceAfter: headerNullableFloat(get('X-Vanto-Balance-After')),
    balanceEstimated: isTruthyHeader(get('X-Vanto-Balance-Estimated')),
    mode: oneOf(get('X-Vanto-Mode'), MODES) ?? 'normal',
    billingDegradedReason: text(get('X-Vanto-Billing-Degraded')),
    enterpriseDiscountPctApplied: headerFloat(get('X-Vanto-Enterprise-Discount-Applied-Pct')),
    requestId: nonEmpty(get('X-Vanto-Request-Id')) ?? text(get('X-Request-Id')),
    kvr: parseKvrHeaders(get),
  };
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** Base64 of a JSON array of recalled passages; the bytes are UTF-8. */
export function parseRecallSources(value: string | null | undefined): RecallSource[] {
  if (value == null || value.trim() === '') return [];
  try {
    const bytes = Uint8Array.from(atob(value.trim()), (c) => c.charCodeAt(0));
    const parsed: unknown = JSON.parse(new TextDecoder('utf-8').decode(bytes));
    if (!Array.isArray(parsed)) return [];
    const sources: RecallSource[] = [];
    for (const e of parsed) {
      if (!isRecord(e) || typeof e.snippet !== 'string' || e.snippet === '') continue;
      const source: RecallSource = { snippet: e.snippet };
      if (finite(e.turnNumber)) source.turnNumber = e.turnNumber;
      if (finite(e.score)) source.score = e.score;
      if (typeof e.ts === 'string' && e.ts !== '') source.ts = e.ts;
      sources.push(source);
    }
    return sources;
  } catch (e) {
    console.warn('[headerParser] parseRecallSources failed:', e);
    return [];
  }
}

/** The `_kvr` object of a non-streamed answer body; only well-typed members are taken. */
export function parseKvrBody(kvr: unknown): Partial<KvrRecord> {
  const out: Partial<KvrRecord> = {};
  if (!isRecord(kvr)) return out;
  if (isRecord(kvr.confidence)) {
    if (typeof kvr.confidence.score === 'number') out.confidence = kvr.confidence.score;
    if (typeof kvr.confidence.level === 'string') out.level = kvr.confidence.level;
  }
  if (isRecord(kvr.alignment)) {
    if (typeof kvr.alignment.status === 'string') out.alignment = kvr.alignment.status;
    if (Array.isArray(kvr.alignment.checks)) out.alignmentChecks = kvr.alignment.checks as KvrRecord['alignmentChecks'];
  }
  if (Array.isArray(kvr.sources)) {
    out.sources = kvr.sources as KvrRecord['sources'];
    out.sourceCount = kvr.sources.length;
  }
  if (isRecord(kvr.process)) {
    if (typeof kvr.process.id === 'string') out.processId = kvr.process.id;
    if (Array.isArray(kvr.process.steps)) {
      out.processSteps = kvr.process.steps
        .map((s) => (typeof s === 'string' ? s : isRecord(s) && typeof s.name === 'string' ? s.name : ''))
        .filter((s) => s !== '');
    }
  }
  const compliance = oneOf(typeof kvr.compliance === 'string' ? kvr.compliance : undefined, COMPLIANCE);
  if (compliance) out.compliance = compliance;
  const sourcesStatus = oneOf(typeof kvr.sources_status === 'string' ? kvr.sources_status : undefined, SOURCES_STATUS);
  if (sourcesStatus) out.sourcesStatus = sourcesStatus;
  const dataSource = oneOf(typeof kvr.data_source === 'string' ? kvr.data_source : undefined, DATA_SOURCE);
  if (dataSource) out.dataSource = dataSource;
  if (typeof kvr.data_source_label === 'string') out.dataSourceLabel = kvr.data_source_label;
  const breakdown = kvr.data_source_breakdown;
  if (isRecord(breakdown) && typeof breakdown.orvex_pct === 'number' && typeof breakdown.training_pct === 'number') {
    out.dataSourceBreakdown = { orvex_pct: breakdown.orvex_pct, training_pct: breakdown.training_pct };
  }
  return out;
}

/** The text shown in the assistant message for a failed chat request. */
export function classifyChatError(error: string | null | undefined, proxyMode: boolean, t: (key: string) => string): string {
  const lower = (error ?? '').toLowerCase();
  const has = (part: string) => lower.includes(part);
  if (proxyMode && has('auth_error') && (has('no provider api key') || has('switch to credits'))) {
    return t('chat.routingTransientError');
  }
  if (has('forbidden_for_customer_type') || has('not allowed for credit customers') || has('not allowed for api customers')) {
    return t('chat.modelNotAllowed');
  }
  if (has('not_found_error') && (has('model:') || has('"model"'))) return t('chat.modelNotFound');
  if (has('api key') || has('authorization')) return t('chat.noApiKey');
  return `${t('chat.apiError')}: ${error ?? ''}`;
}

const DEFAULT_RETRY_SECONDS = 60;
const MAX_RETRY_SECONDS = 3600;

function positiveLeadingInt(value: unknown): number | null {
  if (typeof value !== 'string' && typeof value !== 'number') return null;
  const n = headerInt(String(value));
  return n > 0 ? Math.min(n, MAX_RETRY_SECONDS) : null;
}

/** Seconds to wait after a rate limit: from a header map, or from a JSON error text. */
export function parseRetryAfter(value: Record<string, string | undefined> | string | null | undefined): number {
  if (value == null) return DEFAULT_RETRY_SECONDS;
  if (typeof value !== 'string') {
    const name = ['retry-after', 'Retry-After', 'RETRY-AFTER'].find((n) => value[n] !== undefined);
    const raw = name === undefined ? undefined : value[name];
    return (typeof raw === 'string' ? positiveLeadingInt(raw) : null) ?? DEFAULT_RETRY_SECONDS;
  }
  try {
    const parsed: unknown = JSON.parse(value);
    if (!isRecord(parsed)) return DEFAULT_RETRY_SECONDS;
    if (isRecord(parsed.headers)) {
      const fromHeader = positiveLeadingInt(parsed.headers['retry-after'] ?? parsed.headers['Retry-After']);
      if (fromHeader !== null) return fromHeader;
    }
    if (typeof parsed.body === 'string') {
      const body: unknown = JSON.parse(parsed.body);
      if (isRecord(body)) {
        const seconds = body.retry_after !== undefined ? body.retry_after : body.retryAfter;
        if (typeof seconds === 'number' && seconds > 0) return Math.min(Math.ceil(seconds), MAX_RETRY_SECONDS);
      }
    }
  } catch {
    // Falls through to the default.
  }
  return DEFAULT_RETRY_SECONDS;
}
