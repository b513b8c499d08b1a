// Arrears, suspension and bonus grants of the account, as the site reports them.
import { useEffect, useState } from 'react';
import { authorizedRequest } from '../settings/authorizedRequest';

export interface BonusGrant {
  bonusType: 'credit' | 'api';
  grantedUsd: number;
  consumedUsd: number;
  remainingUsd: number;
  fullyConsumed: boolean;
}

export interface AccountStatus {
  accountAgeDays: number;
  arrearsUsd: number;
  suspended: boolean;
  inCollections: boolean;
  bonusGrants: BonusGrant[];
  fetchedAt: number;
}

type Json = Record<string, unknown>;
const isObject = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);

function pick(o: Json, snake: string, pascal: string): unknown {
  if (o[snake] !== undefined && o[snake] !== null) return o[snake];
  if (o[pascal] !== undefined && o[pascal] !== null) return o[pascal];
  return undefined;
}

export function parseBonusGrants(reply: Json): BonusGrant[] {
  const list = (v: unknown) => (Array.isArray(v) ? v : []);
  const grants: BonusGrant[] = [];
  for (const g of [...list(reply.bonus_grants), ...list(reply.BonusGrants)]) {
    if (!isObject(g)) continue;
    const type = String(pick(g, 'bonus_type', 'BonusType') ?? '').toLowerCase();
    if (type !== 'credit' && type !== 'api') continue;
    const grantedUsd = Number(pick(g, 'granted_usd', 'GrantedUsd') ?? 0);
    const consumedUsd = Number(pick(g, 'consumed_usd', 'ConsumedUsd') ?? 0);
    const remainingUsd = Number(pick(g, 'remaining_usd', 'RemainingUsd') ?? Math.max(0, grantedUsd - consumedUsd));
    const fullyConsumed = Boolean(pick(g, 'fully_consumed', 'FullyConsumed') ?? remainingUsd <= 0);
    grants.push({ bonusType: type, grantedUsd, consumedUsd, remainingUsd, fullyConsumed });
  }
  return grants;
}

export function parseAccountStatus(body: string): AccountStatus | null {
  let reply: unknown;
  try {
    reply = JSON.parse(body);
  } catch {
    return null;
  }
  const o = isObject(reply) ? reply : {};
  const accountAgeDays = Number(pick(o, 'account_age_days', 'AccountAgeDays') ?? 0);
  if (!Number.isFinite(accountAgeDays)) return null;
  return {
    accountAgeDays,
    arrearsUsd: Number(pick(o, 'arrears_usd', 'ArrearsUsd') ?? 0),
    suspended: Boolean(pick(o, 'suspended', 'Suspended') ?? false),
    inCollections: Boolean(pick(o, 'in_collections', 'InCollections') ?? false),
    bonusGrants: parseBonusGrants(o),
    fetchedAt: Date.now(),
  };
}

export async function fetchAccountStatus(): Promise<AccountStatus | null> {
  try {
    const reply = await authorizedRequest('/api/me/account-status', 'GET');
    if (!reply || reply.status < 200 || reply.status > 299) return null;
    return parseAccountStatus(reply.body);
  } catch {
    return null;
  }
}

/** The status, fetched once when the view mounts; null until then. */
export function useAccountStatus(): AccountStatus | null {
  const [status, setStatus] = useState<AccountStatus | null>(null);
  useEffect(() => {
    let live = true;
    void fetchAccountStatus().then((s) => {
      if (live) setStatus(s);
    });
    return () => {
      live = false;
    };
  }, []);
  return status;
}
