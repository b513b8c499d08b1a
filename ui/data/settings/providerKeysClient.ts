// The account site's own-provider-key calls. Every failure becomes the
// "no result" value; the key itself never comes back from the site.
import type { ApiResponse } from '../../bridge/host';
import { authorizedRequest } from './authorizedRequest';

export interface ProviderKeyInfo {
  provider: string;
  keyPrefix: string;
  active: boolean;
  lastTestedAt: string | null;
  lastTestStatus: string | null;
  balanceUsd: number | null;
  balanceCheckedAt: string | null;
  balanceStatus: string | null;
  createdAt: string;
  updatedAt: string;
}

export interface ProviderKeyTestResult {
  ok: boolean;
  status: number;
  message: string;
  testedAt: string;
}

const BASE = '/api/me/provider-keys';
const pathOf = (provider: string) => `${BASE}/${encodeURIComponent(provider)}`;
const isOk = (r: ApiResponse) => r.status >= 200 && r.status < 300;

function member(o: Record<string, unknown>, camel: string): unknown {
  return o[camel] !== undefined ? o[camel] : o[camel.charAt(0).toUpperCase() + camel.slice(1)];
}

export function normaliseProviderKey(raw: unknown): ProviderKeyInfo {
  const o = (raw && typeof raw === 'object' ? raw : {}) as Record<string, unknown>;
  const text = (name: string) => {
    const v = member(o, name);
    return typeof v === 'string' ? v : '';
  };
  const textOrNull = (name: string) => {
    const v = member(o, name);
    return typeof v === 'string' ? v : null;
  };
  const balance = member(o, 'balanceUsd');
  return {
    provider: text('provider'),
    keyPrefix: text('keyPrefix'),
    active: member(o, 'active') === true,
    lastTestedAt: textOrNull('lastTestedAt'),
    lastTestStatus: textOrNull('lastTestStatus'),
    balanceUsd: balance === undefined || balance === null ? null : Number(balance),
    balanceCheckedAt: textOrNull('balanceCheckedAt'),
    balanceStatus: textOrNull('balanceStatus'),
    createdAt: text('createdAt'),
    updatedAt: text('updatedAt'),
  };
}

export async function listProviderKeys(): Promise<ProviderKeyInfo[] | null> {
  try {
    const r = await authorizedRequest(BASE, 'GET');
    if (!r || !isOk(r)) return null;
    const json = JSON.parse(r.body) as Record<string, unknown>;
    const keys = json?.keys ?? json?.Keys;
    return Array.isArray(keys) ? keys.map(normaliseProviderKey) : [];
  } catch {
    return null;
  }
}

async function keyCall(path: string, method: string, body?: unknown): Promise<ProviderKeyInfo | null> {
  try {
    const r = await authorizedRequest(path, method, body);
    if (!r || !isOk(r)) return null;
    return normaliseProviderKey(JSON.parse(r.body));
  } catch {
    return null;
  }
}

export function createProviderKey(provider: string, key: string): Promise<ProviderKeyInfo | null> {
  return keyCall(BASE, 'POST', { provider, key });
}

export function updateProviderKeyRemote(
  provider: string,
  change: { key?: string; active?: boolean },
): Promise<ProviderKeyInfo | null> {
  return keyCall(pathOf(provider), 'PUT', change);
}

export async function deleteProviderKeyRemote(provider: string): Promise<boolean> {
  try {
    const r = await authorizedRequest(pathOf(provider), 'DELETE');
    return !!r && isOk(r);
  } catch {
    return false;
  }
}

export async function testProviderKey(provider: string): Promise<ProviderKeyTestResult | null> {
  try {
    const r = await authorizedRequest(`${pathOf(provider)}/test`, 'POST');
    if (!r) return null;
    let json: Record<string, unknown>;
    try {
      json = JSON.parse(r.body) as Record<string, unknown>;
    } catch {
      return { ok: isOk(r), status: r.status, message: isOk(r) ? 'OK' : `HTTP ${r.status}`, testedAt: new Date().toISOString() };
    }
    return {
      ok: Boolean(json?.ok),
      status: typeof json?.status === 'number' ? json.status : r.status,
      message: typeof json?.message === 'string' ? json.message : '',
      testedAt: typeof json?.testedAt === 'string' ? json.testedAt : new Date().toISOString(),
    };
  } catch {
    return null;
  }
}
