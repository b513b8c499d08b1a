// Tolerant readers of the conversation service's records: camel-cased or
// Pascal-cased members, money with or without the "Usd" suffix, lists bare
// or wrapped.
import type { BillingMode, ChatMessage, Conversation, KvrRecord, RecallSource } from '../chatRecords';

type Raw = Record<string, unknown>;

const EPOCH = new Date(0).toISOString();
const MODES: readonly BillingMode[] = ['normal', 'passive', 'first-turn', 'passthrough', 'degraded'];

const isObject = (v: unknown): v is Raw => typeof v === 'object' && v !== null && !Array.isArray(v);
const isText = (v: unknown): v is string => typeof v === 'string' && v !== '';
const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const isFlag = (v: unknown): v is boolean => typeof v === 'boolean';

/** The first of the names whose value passes the test. */
function pick<T>(raw: Raw, names: string[], test: (v: unknown) => v is T): T | undefined {
  for (const name of names) if (test(raw[name])) return raw[name] as T;
  return undefined;
}

/** The list in an answer: a bare array, or the first array under items, conversations, messages or data. */
export function extractItems(json: unknown): unknown[] {
  if (Array.isArray(json)) return json;
  if (!isObject(json)) return [];
  for (const name of ['items', 'conversations', 'messages', 'data']) if (Array.isArray(json[name])) return json[name] as unknown[];
  return [];
}

/** An element's sequence number, 0 when it has none. */
export function seqOf(raw: unknown): number {
  return isObject(raw) ? (pick(raw, ['seq', 'Seq'], isNumber) ?? 0) : 0;
}

export interface RemoteConversation {
  conversation: Conversation;
  deleted: boolean;
}

export function mapRemoteConversation(raw: unknown): RemoteConversation | null {
  if (!isObject(raw)) return null;
  const id = pick(raw, ['id', 'Id'], isText);
  if (!id) return null;
  const text = (names: string[]) => pick(raw, names, (v): v is string => typeof v === 'string');
  return {
    conversation: {
      id,
      title: text(['title', 'Title']) ?? '',
      createdAt: text(['createdAt', 'createdAtUtc', 'CreatedAtUtc']) ?? EPOCH,
      updatedAt: text(['updatedAt', 'updatedAtUtc', 'UpdatedAtUtc']) ?? EPOCH,
      autoTitled: pick(raw, ['autoTitled', 'AutoTitled'], isFlag) ?? true,
    },
    deleted: raw.isDeleted === true || raw.IsDeleted === true,
  };
}

type Field = keyof ChatMessage;

// Message fields read straight from the record: [field, names, test].
const FIELDS: [Field, string[], (v: unknown) => boolean][] = [
  ['content', ['content', 'Content'], isText],
  ['tokensSaved', ['tokensSaved', 'TokensSaved'], isNumber],
  ['tokensSavedCustomer', ['tokensSavedCustomer', 'TokensSavedCustomer'], isNumber],
  ['tokensSavedQuorlan', ['tokensSavedQuorlan', 'TokensSavedQuorlan'], isNumber],
  ['listpriceUsd', ['listpriceUsd', 'ListpriceUsd'], isNumber],
  ['tier', ['tier', 'Tier'], isText],
  ['recallCount', ['recallCount', 'RecallCount'], isNumber],
  ['compressionRatio', ['compressionRatio', 'CompressionRatio'], isNumber],
  ['originalTokens', ['originalTokens', 'OriginalTokens'], isNumber],
  ['compressedTokens', ['compressedTokens', 'CompressedTokens'], isNumber],
  ['customerCharge', ['customerCharge', 'customerChargeUsd', 'CustomerChargeUsd'], isNumber],
  ['bonusBurn', ['bonusBurn', 'bonusBurnUsd', 'BonusBurnUsd'], isNumber],
  ['grossSavings', ['grossSavings', 'grossSavingsUsd', 'GrossSavingsUsd'], isNumber],
  ['customerSavings', ['customerSavings', 'customerSavingsUsd', 'CustomerSavingsUsd'], isNumber],
  ['quorlanProfit', ['quorlanProfit', 'quorlanProfitUsd', 'QuorlanProfitUsd'], isNumber],
  ['customerType', ['customerType', 'CustomerType'], (v) => v === 'api' || v === 'credit'],
  ['balanceAfter', ['balanceAfter', 'balanceAfterUsd', 'BalanceAfterUsd'], isNumber],
  ['balanceEstimated', ['balanceEstimated', 'BalanceEstimated'], isFlag],
  ['mode', ['mode', 'Mode'], (v) => MODES.includes(v as BillingMode)],
  ['firstTurn', ['firstTurn', 'FirstTurn'], isFlag],
  ['enterpriseDiscountPctApplied', ['enterpriseDiscountPctApplied', 'EnterpriseDiscountPctApplied'], isNumber],
  ['requestId', ['requestId', 'RequestId'], isText],
  ['modelUsed', ['modelUsed', 'ModelUsed'], isText],
  ['routingReason', ['routingReason', 'RoutingReason'], isText],
  ['ts', ['ts', 'Ts'], isText],
];

function readMeta(raw: Raw): Partial<Pick<ChatMessage, 'recallKeywords' | 'recallSources' | 'kvrData'>> {
  let meta: unknown = raw.metaJson ?? raw.MetaJson;
  if (typeof meta === 'string') {
    try {
      meta = JSON.parse(meta);
    } catch {
      return {};
    }
  }
  if (!isObject(meta)) return {};
  const out: Partial<Pick<ChatMessage, 'recallKeywords' | 'recallSources' | 'kvrData'>> = {};
  if (Array.isArray(meta.recallKeywords)) out.recallKeywords = meta.recallKeywords.map((k) => String(k));
  if (Array.isArray(meta.recallSources)) out.recallSources = meta.recallSources as RecallSource[];
  if (isObject(meta.kvrData)) out.kvrData = meta.kvrData as unknown as KvrRecord;
  return out;
}

export interface RemoteMessage {
  message: ChatMessage;
  /** The fields the record itself carried; the rest are defaults. */
  present: Set<Field>;
}

export function mapRemoteMessage(raw: unknown, convId: string): RemoteMessage | null {
  if (!isObject(raw)) return null;
  const id = pick(raw, ['id', 'Id'], isText);
  const role = pick(raw, ['role', 'Role'], (v): v is 'user' | 'assistant' => v === 'user' || v === 'assistant');
  if (!id || !role) return null;
  const present = new Set<Field>(['id', 'convId', 'role']);
  const found: Partial<Record<Field, unknown>> = {};
  for (const [field, names, test] of FIELDS) {
    const value = pick(raw, names, (v): v is unknown => test(v));
    if (value !== undefined) {
      found[field] = value;
      present.add(field);
    }
  }
  const meta = readMeta(raw);
  for (const field of Object.keys(meta) as Field[]) present.add(field);
  const message: ChatMessage = {
    ...(found as Partial<ChatMessage>),
    ...meta,
    id,
    convId,
    role,
    content: (found.content as string | undefined) ?? '',
    tokensSaved: (found.tokensSaved as number | undefined) ?? 0,
    recallCount: (found.recallCount as number | undefined) ?? 0,
    balanceAfter: (found.balanceAfter as number | undefined) ?? null,
    ts: (found.ts as string | undefined) ?? new Date().toISOString(),
    costWithVanto: 0,
    costWithoutVanto: 0,
  };
  return { message, present };
}

/** The pulled record over the local row: what the record lacks keeps its local value. */
export function mergeRemoteMessage(remote: RemoteMessage, local: ChatMessage | undefined): ChatMessage {
  if (!local) return remote.message;
  const merged: ChatMessage = { ...local };
  for (const field of remote.present) (merged as unknown as Record<string, unknown>)[field] = remote.message[field];
  return merged;
}
