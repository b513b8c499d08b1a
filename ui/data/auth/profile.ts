// The signed-in user's profile ("api/me") and the product key, read
// tolerantly: a member is taken only when it has the expected type.
import { sendHttpRequest, type ApiResponse } from '../../bridge/host';
import { saveSetting } from '../access/settingsTable';
import { getCredential } from '../secrets/credentials';
import type { AgentApplicationStatus, Currency, Language } from '../settings/settingsStore';
import { getAccessToken } from './accessToken';
import { authBase } from './authBase';
import { redactSecrets } from './redact';

export interface UserProfile {
  email: string;
  name: string;
  userId: string;
  creditBalance: number;
  bonusRemainingUsd: number;
  totalAvailableUsd: number;
  usdToNokRate?: number;
  lowBalanceLevel: 'ok' | 'warn' | 'critical' | 'empty' | null;
  agentId?: string;
  agentCode?: string;
  memberSince?: string;
  enterpriseDiscountPct: number | null;
  enterpriseDiscountReason: string | null;
  enterpriseDiscountSetAt: string | null;
  firstPurchaseAt: string | null;
  preferredLanguage: Language | null;
  preferredCurrency: Currency | null;
  isAgent: boolean;
  ownAgentCode: string | null;
  agentApplicationStatus: AgentApplicationStatus;
  hasActiveVantoKey?: boolean;
}

type Json = Record<string, unknown>;

const PROFILE_LIMIT_MS = 10_000;

const asObject = (v: unknown): Json | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Json) : null);
const text = (v: unknown): string | null => (typeof v === 'string' ? v : null);
const finite = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const firstText = (candidates: unknown[]): string | undefined =>
  candidates.find((v): v is string => typeof v === 'string' && v !== '');

function agentObject(reply: Json): Json {
  return asObject(reply.agent) ?? asObject(reply.assignedAgent) ?? asObject(reply.agentProfile) ?? {};
}

function language(v: unknown): Language | null {
  if (v === 'nb-NO' || v === 'nb') return 'nb';
  if (v === 'en-US' || v === 'en') return 'en';
  return null;
}

function currency(v: unknown): Currency | null {
  if (v === undefined || v === null) return 'auto';
  if (typeof v !== 'string') return null;
  const upper = v.toUpperCase();
  if (upper === 'AUTO' || upper === '') return 'auto';
  return ['USD', 'NOK', 'SEK', 'DKK', 'EUR'].includes(upper) ? (upper.toLowerCase() as Currency) : null;
}

export function parseUserProfile(reply: Json): UserProfile {
  const credits = asObject(reply.credits) ?? {};
  const agent = agentObject(reply);
  const creditBalance = typeof credits.balance === 'number' ? credits.balance : 0;
  const rate = typeof credits.usdToNokRate === 'number' && credits.usdToNokRate > 0 ? credits.usdToNokRate : undefined;
  const level = credits.lowBalanceLevel;
  const discount = [reply.enterpriseDiscountPct, reply.enterprise_discount_pct]
    .map(finite)
    .find((v): v is number => v !== null && v > 0);
  const camelOrSnake = (camel: string, snake: string) => text(reply[camel]) ?? text(reply[snake]);
  const agentId = firstText([reply.agentId, reply.agent_id, reply.AgentId, agent.id, agent.agentId, agent.AgentId]);
  const agentCode = firstText([reply.agentCode, reply.agent_code, reply.AgentCode, agent.code, agent.agentCode, agent.AgentCode]);
  const memberSince = firstText([reply.createdAt, reply.memberSince, reply.CreatedAt]);
  const status = reply.agentApplicationStatus;
  const profile: UserProfile = {
    email: text(reply.email) ?? '',
    name: text(reply.name) ?? text(reply.displayName) ?? '',
    userId: text(reply.id) ?? text(reply.userId) ?? '',
    creditBalance,
    bonusRemainingUsd: finite(credits.bonusRemainingUsd) ?? 0,
    totalAvailableUsd: finite(credits.totalAvailableUsd) ?? creditBalance,
    lowBalanceLevel: level === 'ok' || level === 'warn' || level === 'critical' || level === 'empty' ? level : null,
    enterpriseDiscountPct: discount ?? null,
    enterpriseDiscountReason: camelOrSnake('enterpriseDiscountReason', 'enterprise_discount_reason'),
    enterpriseDiscountSetAt: camelOrSnake('enterpriseDiscountSetAt', 'enterprise_discount_set_at'),
    firstPurchaseAt: camelOrSnake('firstPurchaseAt', 'first_purchase_at'),
    preferredLanguage: language(reply.preferredCulture ?? reply.preferred_culture),
    preferredCurrency: currency(reply.preferredCurrency ?? reply.preferred_currency),
    isAgent: reply.isAgent === true,
    ownAgentCode: typeof reply.ownAgentCode === 'string' && reply.ownAgentCode ? reply.ownAgentCode : null,
    agentApplicationStatus: status === 'pending' || status === 'approved' || status === 'rejected' ? status : 'none',
  };
  if (rate !== undefined) profile.usdToNokRate = rate;
  if (agentId !== undefined) profile.agentId = agentId;
  if (agentCode !== undefined) profile.agentCode = agentCode;
  if (memberSince !== undefined) profile.memberSince = memberSince;
  if (typeof reply.hasActiveVantoKey === 'boolean') profile.hasActiveVantoKey = reply.hasActiveVantoKey;
  return profile;
}

function bearerGet(url: string, token: string): Promise<ApiResponse> {
  return sendHttpRequest({ url, method: 'GET', headers: { Authorization: `Bearer ${token}`, Accept: 'application/json' } });
}

function raceTimer<T>(work: Promise<T>, ms: number, textOnTimeout: string): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(textOnTimeout)), ms);
  });
  return Promise.race([work, timeout]).finally(() => clearTimeout(timer));
}

export async function fetchProfile(): Promise<UserProfile | null> {
  try {
    const token = await getAccessToken();
    if (!token) return null;
    const reply = await raceTimer(bearerGet(`${authBase()}api/me`, token), PROFILE_LIMIT_MS, 'fetchProfile timeout');
    if (reply.status !== 200) {
      console.warn(`[auth] fetchProfile /api/me returned ${reply.status}`, reply.body.slice(0, 200));
      return null;
    }
    const json = asObject(JSON.parse(reply.body));
    if (!json) throw new Error('/api/me reply is not a JSON object');
    console.debug('[auth] fetchProfile keys:', Object.keys(json));
    const profile = parseUserProfile(json);
    if (profile.agentId || profile.agentCode) {
      console.debug(`[auth] fetchProfile agent fields: agentId=${profile.agentId ?? ''} agentCode=${profile.agentCode ?? ''}`);
    } else {
      console.debug('[auth] fetchProfile: no agent fields found in /api/me response');
    }
    try {
      if (await getCredential('AUTH_TOKEN')) await saveSetting('AGENT_ID', profile.agentCode ?? profile.agentId ?? '');
    } catch {
      // The agent id is a convenience copy.
    }
    return profile;
  } catch (e) {
    console.warn('[auth] fetchProfile failed:', e);
    return null;
  }
}

const vantoKeyUrl = (issue: boolean) => `${authBase()}api/account/vanto-key?app=tvk${issue ? '&issue=true' : ''}`;

/** The account's product key, or null; with `issue` the site makes one when the account has none. */
export async function fetchVantoKey(options: { issue?: boolean } = {}): Promise<string | null> {
  try {
    const token = await getAccessToken();
    if (!token) {
      console.warn('[auth] fetchVantoKey: no access token available');
      return null;
    }
    const url = vantoKeyUrl(options.issue === true);
    console.debug(`[auth] fetchVantoKey: GET ${url}`);
    const reply = await bearerGet(url, token);
    if (reply.status !== 200) {
      console.warn(`[auth] fetchVantoKey returned ${reply.status}`);
      return null;
    }
    const key = asObject(JSON.parse(reply.body))?.vantoKey;
    return typeof key === 'string' && key ? key : null;
  } catch (e) {
    console.warn('[auth] fetchVantoKey failed:', e);
    return null;
  }
}

export interface ProbeResult {
  url: string;
  hasToken: boolean;
  status: number;
  bodyPreview?: string;
  error?: string;
}

export interface KeyProbeResult extends ProbeResult {
  parsedVantoKeyPrefix?: string | null;
}

export interface ProfileProbeResult extends ProbeResult {
  topLevelKeys?: string[];
  agentIdFound?: string | null;
  agentCodeFound?: string | null;
}

async function probe<T extends ProbeResult>(url: string, read: (reply: ApiResponse) => Partial<T>): Promise<T> {
  const token = await getAccessToken();
  if (!token) return { url, hasToken: false, status: 0, error: 'no access token' } as T;
  try {
    const reply = await bearerGet(url, token);
    return { url, hasToken: true, status: reply.status, ...read(reply) } as T;
  } catch (e) {
    return { url, hasToken: true, status: 0, error: e instanceof Error ? e.message : String(e) } as T;
  }
}

const parsedOrEmpty = (body: string): Json => {
  try {
    return asObject(JSON.parse(body)) ?? {};
  } catch {
    return {};
  }
};

export function probeKeyEndpoint(): Promise<KeyProbeResult> {
  return probe<KeyProbeResult>(vantoKeyUrl(false), (reply) => {
    const key = parsedOrEmpty(reply.body).vantoKey;
    const prefix = typeof key === 'string' && key ? `${key.slice(0, 8)}…` : null;
    // The diagnostics show where the key is, never the key itself.
    const preview = prefix ? reply.body.split(key as string).join(prefix) : reply.body;
    return { bodyPreview: redactSecrets(preview).slice(0, 500), parsedVantoKeyPrefix: prefix };
  });
}

export function probeProfileEndpoint(): Promise<ProfileProbeResult> {
  return probe<ProfileProbeResult>(`${authBase()}api/me`, (reply) => {
    const json = parsedOrEmpty(reply.body);
    const sub = (name: string, member: string) => asObject(json[name])?.[member];
    return {
      topLevelKeys: Object.keys(json),
      agentIdFound: firstText([json.agentId, json.agent_id, json.AgentId, sub('agent', 'id'), sub('assignedAgent', 'id')]) ?? null,
      agentCodeFound:
        firstText([json.agentCode, json.agent_code, json.AgentCode, sub('agent', 'code'), sub('agentProfile', 'agentCode')]) ?? null,
      bodyPreview: redactSecrets(reply.body).slice(0, 800),
    };
  });
}
