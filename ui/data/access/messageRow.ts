// The mapping between a ChatMessage and its row in `messages`, with the
// read-back validators of stored values.
import type { BillingMode, ChatMessage, KvrRecord, RecallSource } from '../chatRecords';

/** The written columns, in statement order; user_id comes last. */
export const MESSAGE_COLUMNS = [
  'id', 'conv_id', 'role', 'content', 'tokens_saved', 'recall_count', 'compression_ratio', 'original_tokens',
  'compressed_tokens', 'cost_with_vanto', 'cost_without_vanto', 'customer_charge', 'gross_savings', 'balance_after',
  'customer_savings', 'quorlan_profit', 'customer_type', 'model_used', 'routing_reason', 'recall_keywords', 'kvr_data',
  'tokens_saved_customer', 'tokens_saved_quorlan', 'bonus_burn', 'mode', 'first_turn', 'balance_estimated',
  'listprice_usd', 'tier', 'enterprise_discount_pct_applied', 'request_id', 'recall_sources', 'ts', 'user_id',
] as const;

export type MessageRow = Record<(typeof MESSAGE_COLUMNS)[number], unknown>;

const MODES: readonly BillingMode[] = ['normal', 'passive', 'first-turn', 'passthrough', 'degraded'];

const orZero = (v: number | undefined) => v ?? 0;
const orNull = <T>(v: T | undefined) => (v === undefined ? null : v);
const textOrNull = (v: string | undefined) => (v ? v : null);
const flag = (v: boolean | undefined) => (v === undefined ? null : v ? 1 : 0);

/** The values of MESSAGE_COLUMNS for a message of `userId`. */
export function messageToRow(m: ChatMessage, userId: string): unknown[] {
  return [
    m.id,
    m.convId,
    m.role,
    m.content,
    m.tokensSaved,
    m.recallCount,
    m.compressionRatio || 0,
    orZero(m.originalTokens),
    orZero(m.compressedTokens),
    orZero(m.costWithVanto),
    orZero(m.costWithoutVanto),
    orZero(m.customerCharge),
    orZero(m.grossSavings),
    orNull(m.balanceAfter),
    orZero(m.customerSavings),
    orZero(m.quorlanProfit),
    orNull(m.customerType),
    textOrNull(m.modelUsed),
    textOrNull(m.routingReason),
    m.recallKeywords?.length ? JSON.stringify(m.recallKeywords) : null,
    m.kvrData !== undefined ? JSON.stringify(m.kvrData) : null,
    orZero(m.tokensSavedCustomer),
    orZero(m.tokensSavedQuorlan),
    orZero(m.bonusBurn),
    orNull(m.mode),
    flag(m.firstTurn),
    flag(m.balanceEstimated),
    orZero(m.listpriceUsd),
    orNull(m.tier),
    orZero(m.enterpriseDiscountPctApplied),
    orNull(m.requestId),
    m.recallSources?.length ? JSON.stringify(m.recallSources) : null,
    m.ts,
    userId,
  ];
}

export function parseStoredRecallKeywords(text: unknown): string[] | undefined {
  if (typeof text !== 'string' || text === '') return undefined;
  if (text.startsWith('[')) {
    try {
      const parsed = JSON.parse(text) as unknown;
      if (Array.isArray(parsed)) return parsed.map((e) => String(e)).filter((e) => e !== '');
    } catch {
      // Falls back to the comma-separated form.
    }
  }
  const list = text
    .split(',')
    .map((p) => p.trim())
    .filter((p) => p !== '');
  return list.length ? list : undefined;
}

export function parseStoredRecallSources(text: unknown): RecallSource[] | undefined {
  if (typeof text !== 'string') return undefined;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return undefined;
  }
  if (!Array.isArray(parsed)) return undefined;
  const sources: RecallSource[] = [];
  for (const e of parsed) {
    if (!e || typeof e !== 'object') continue;
    const o = e as Record<string, unknown>;
    if (typeof o.snippet !== 'string' || o.snippet === '') continue;
    const source: RecallSource = { snippet: o.snippet };
    if (typeof o.turnNumber === 'number' && Number.isFinite(o.turnNumber)) source.turnNumber = o.turnNumber;
    if (typeof o.score === 'number' && Number.isFinite(o.score)) source.score = o.score;
    if (typeof o.ts === 'string' && o.ts !== '') source.ts = o.ts;
    sources.push(source);
  }
  return sources.length ? sources : undefined;
}

const numberOrAbsent = (v: unknown) => (v === null || v === undefined ? undefined : (v as number));
const nonEmptyText = (v: unknown) => (typeof v === 'string' && v !== '' ? v : undefined);
const positive = (v: unknown) => (typeof v === 'number' && v > 0 ? v : undefined);
const storedFlag = (v: unknown) => (v === 1 ? true : v === 0 ? false : undefined);

function parseKvr(text: unknown): KvrRecord | undefined {
  if (typeof text !== 'string') return undefined;
  try {
    return JSON.parse(text) as KvrRecord;
  } catch {
    return undefined;
  }
}

/** A row read back as a ChatMessage; absent fields are left out. */
export function rowToMessage(r: Record<string, unknown>): ChatMessage {
  const m: ChatMessage = {
    id: r.id as string,
    convId: r.conv_id as string,
    role: r.role as ChatMessage['role'],
    content: r.content as string,
    ts: r.ts as string,
    tokensSaved: r.tokens_saved as number,
    recallCount: r.recall_count as number,
    compressionRatio: r.compression_ratio as number,
    originalTokens: r.original_tokens as number,
    compressedTokens: r.compressed_tokens as number,
    costWithVanto: r.cost_with_vanto as number,
    costWithoutVanto: r.cost_without_vanto as number,
    customerCharge: numberOrAbsent(r.customer_charge),
    grossSavings: numberOrAbsent(r.gross_savings),
    balanceAfter: (r.balance_after ?? null) as number | null,
    customerSavings: numberOrAbsent(r.customer_savings),
    quorlanProfit: numberOrAbsent(r.quorlan_profit),
    customerType: r.customer_type === 'api' || r.customer_type === 'credit' ? r.customer_type : undefined,
    modelUsed: nonEmptyText(r.model_used),
    routingReason: nonEmptyText(r.routing_reason),
    recallKeywords: parseStoredRecallKeywords(r.recall_keywords),
    kvrData: parseKvr(r.kvr_data),
    tokensSavedCustomer: numberOrAbsent(r.tokens_saved_customer),
    tokensSavedQuorlan: numberOrAbsent(r.tokens_saved_quorlan),
    bonusBurn: numberOrAbsent(r.bonus_burn),
    mode: MODES.includes(r.mode as BillingMode) ? (r.mode as BillingMode) : undefined,
    firstTurn: storedFlag(r.first_turn),
    balanceEstimated: storedFlag(r.balance_estimated),
    listpriceUsd: positive(r.listprice_usd),
    tier: nonEmptyText(r.tier),
    enterpriseDiscountPctApplied: positive(r.enterprise_discount_pct_applied),
    requestId: nonEmptyText(r.request_id),
    recallSources: parseStoredRecallSources(r.recall_sources),
  };
  for (const key of Object.keys(m) as (keyof ChatMessage)[]) if (m[key] === undefined) delete m[key];
  return m;
}
