// Token storage, the token endpoint's replies and the refresh-token grant.
import { sendHttpRequest, type ApiResponse } from '../../bridge/host';
import { deleteCredential, getCredential, storeCredential } from '../secrets/credentials';
import { useSettingsStore } from '../settings/settingsStore';
import { authBase, CLIENT_ID } from './authBase';
import { checkIdTokenClaims, decodeIdTokenClaims } from './idToken';

export const EXPIRES_AT_ITEM = 'tvk_auth_expires_at';
export const TOKEN_KEYS = ['AUTH_TOKEN', 'REFRESH_TOKEN', 'ID_TOKEN'] as const;

export interface TokenResponse {
  access_token: string;
  expires_in: number;
  refresh_token?: string;
  id_token?: string;
  error?: string;
  error_description?: string;
}

export const FORM_HEADERS = {
  'Content-Type': 'application/x-www-form-urlencoded',
  Accept: 'application/json',
};

// Replaced whenever the stored tokens change hands (a sign-in stores new
// ones, a sign-out clears them), so a refresh that started before cannot
// write the old session's tokens over the new state.
let sessionEpoch = 0;
export const currentSessionEpoch = () => sessionEpoch;
export const beginNewSession = () => ++sessionEpoch;

const asObject = (v: unknown): Record<string, unknown> | null =>
  v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null;

export function checkTokenResponse(reply: ApiResponse, grantLabel: string): TokenResponse {
  let json: unknown;
  let parseError: unknown = null;
  try {
    json = JSON.parse(reply.body);
  } catch (e) {
    parseError = e;
  }
  if (reply.status !== 200) {
    let detail = `Token endpoint returned ${reply.status}`;
    if (parseError) detail += `: ${reply.body.slice(0, 200)}`;
    else {
      const o = asObject(json);
      if (o && 'error' in o) detail = String(o.error);
      if (o && typeof o.error_description === 'string' && o.error_description) detail += ` — ${o.error_description}`;
    }
    throw new Error(`Token exchange failed (${grantLabel}): ${detail}`);
  }
  if (parseError) {
    const message = parseError instanceof Error ? parseError.message : String(parseError);
    throw new Error(`Token endpoint returned non-JSON body: ${message}; body=${reply.body.slice(0, 200)}`);
  }
  const o = asObject(json);
  if (!o || typeof o.access_token !== 'string' || !o.access_token || typeof o.expires_in !== 'number') {
    throw new Error('Token response missing access_token or expires_in');
  }
  return o as unknown as TokenResponse;
}

export async function persistTokens(reply: TokenResponse): Promise<void> {
  await storeCredential('AUTH_TOKEN', reply.access_token);
  console.debug(`[auth] persistTokens: AUTH_TOKEN stored=${!!(await getCredential('AUTH_TOKEN'))}`);
  let warned = false;
  if (reply.refresh_token) {
    await storeCredential('REFRESH_TOKEN', reply.refresh_token);
    if (!(await getCredential('REFRESH_TOKEN'))) {
      console.warn(
        '[auth] persistTokens: REFRESH_TOKEN write verification failed — next silent renew will likely force re-auth',
      );
      useSettingsStore.getState().setSessionWarning(true);
      warned = true;
    }
  }
  if (reply.id_token) await storeCredential('ID_TOKEN', reply.id_token);
  localStorage.setItem(EXPIRES_AT_ITEM, String(Date.now() + reply.expires_in * 1000));
  if (!warned) useSettingsStore.getState().setSessionWarning(false);
}

export async function clearTokens(): Promise<void> {
  beginNewSession();
  for (const key of TOKEN_KEYS) {
    try {
      await deleteCredential(key);
    } catch (e) {
      console.warn(`[auth] delete ${key} failed:`, e);
    }
  }
  localStorage.removeItem(EXPIRES_AT_ITEM);
  const store = useSettingsStore.getState();
  store.setConnectedToQuorlan(false);
  store.setVantoApiKey('');
}

/** The stored expiry in ms since the epoch; null when absent, NaN when it does not start with an integer. */
export function readExpiresAt(): number | null {
  const text = localStorage.getItem(EXPIRES_AT_ITEM);
  return text === null ? null : parseInt(text, 10);
}

export async function isAuthenticated(): Promise<boolean> {
  try {
    return !!(await getCredential('AUTH_TOKEN'));
  } catch (e) {
    console.warn('[auth] isAuthenticated failed:', e);
    return false;
  }
}

// One refresh at a time: with rotating refresh tokens a second grant with
// the same token is a replay, and the provider revokes the whole session.
let refreshing: Promise<void> | null = null;

export function refreshTokens(): Promise<void> {
  refreshing ??= refreshOnce().finally(() => {
    refreshing = null;
  });
  return refreshing;
}

async function refreshOnce(): Promise<void> {
  const seen = await getCredential('REFRESH_TOKEN');
  // Both windows refresh the same tokens; the lock keeps their grants apart.
  const locks = typeof navigator !== 'undefined' ? navigator.locks : undefined;
  if (locks) await locks.request('tvk:token-refresh', () => refreshGrant(seen));
  else await refreshGrant(seen);
}

async function refreshGrant(seen: string | null): Promise<void> {
  const refreshToken = await getCredential('REFRESH_TOKEN');
  if (!refreshToken) throw new Error('No refresh token available — login required');
  // The other window rotated the tokens while this one waited for the lock.
  if (seen && refreshToken !== seen) return;
  const epoch = sessionEpoch;
  let reply: ApiResponse;
  try {
    reply = await sendHttpRequest({
      url: `${authBase()}connect/token`,
      method: 'POST',
      headers: FORM_HEADERS,
      body: new URLSearchParams({ grant_type: 'refresh_token', refresh_token: refreshToken, client_id: CLIENT_ID }).toString(),
    });
  } catch (e) {
    throw new Error(`Refresh request failed: ${e instanceof Error ? e.message : String(e)}`);
  }
  if (epoch !== sessionEpoch) throw new Error('Refresh discarded — the session changed while it ran');
  if (reply.status !== 200) {
    // Only a refused grant ends the session; an outage or rate limit is retried later.
    if (reply.status === 400 || reply.status === 401) await clearTokens();
    throw new Error(`Refresh rejected (${reply.status}): ${reply.body.slice(0, 300)}`);
  }
  const tokens = checkTokenResponse(reply, 'refresh_token');
  if (tokens.id_token) {
    const problem = checkIdTokenClaims(decodeIdTokenClaims(tokens.id_token));
    if (problem) {
      console.warn(`[auth] refresh: id_token not kept (${problem})`);
      delete tokens.id_token;
    }
  }
  await persistTokens(tokens);
}
