// Signing in: the browser flow with PKCE through the host's loopback
// listener, and the one-time hand-off code of a deep link.
import { oidcCancelCallback, oidcLogin, sendHttpRequest, type ApiResponse } from '../../bridge/host';
import { deleteCredential } from '../secrets/credentials';
import { authBase, authHost, CLIENT_ID, REDIRECT_URI, SCOPE } from './authBase';
import { checkIdTokenClaims, decodeIdTokenClaims } from './idToken';
import { codeChallengeFor, makeCodeVerifier, randomHex64 } from './pkce';
import {
  beginNewSession,
  checkTokenResponse,
  clearTokens,
  currentSessionEpoch,
  FORM_HEADERS,
  persistTokens,
  type TokenResponse,
} from './tokens';

const LOOPBACK_WAIT_S = 300;
const TOKEN_LIMIT_MS = 30_000;
const SESSION_ITEMS = {
  verifier: 'tvk_oidc_code_verifier',
  state: 'tvk_oidc_state',
  nonce: 'tvk_oidc_nonce',
} as const;

const SUPERSEDED = 'OIDC sign-in cancelled or superseded by a newer attempt, aborting';

// Each sign-in attempt takes a number; cancelling moves past it. Only the
// newest attempt may store tokens.
let latestAttempt = 0;

function raceTimer<T>(work: Promise<T>, ms: number, text: string): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(text)), ms);
  });
  // The request itself goes on; a late answer is ignored.
  return Promise.race([work, timeout]).finally(() => clearTimeout(timer));
}

export function buildAuthorizationUrl(state: string, nonce: string, challenge: string): string {
  const query = new URLSearchParams({
    client_id: CLIENT_ID,
    redirect_uri: REDIRECT_URI,
    response_type: 'code',
    scope: SCOPE,
    state,
    nonce,
    code_challenge: challenge,
    code_challenge_method: 'S256',
  });
  return `${authBase()}connect/authorize?${query.toString()}`;
}

/** The authorization code of a loopback callback, after the state and issuer checks. */
export function codeFromCallback(callbackUrl: string, expectedState: string): string {
  const query = new URL(callbackUrl).searchParams;
  const error = query.get('error');
  if (error !== null) {
    const description = query.get('error_description');
    throw new Error(`OIDC authorization error: ${error}${description ? ` — ${description}` : ''}`);
  }
  const code = query.get('code');
  if (!code) throw new Error('OIDC callback missing "code" parameter');
  const state = query.get('state');
  if (!state) throw new Error('OIDC callback missing "state" parameter');
  if (state !== expectedState) throw new Error('OIDC state mismatch — possible CSRF, aborting');
  const iss = query.get('iss');
  if (iss !== null) {
    let issuerHost: string;
    try {
      issuerHost = new URL(iss).host;
    } catch {
      throw new Error('OIDC callback has malformed "iss" parameter, aborting');
    }
    const expected = authHost();
    if (issuerHost !== expected) {
      throw new Error(`OIDC issuer mismatch (got "${issuerHost}", expected "${expected}"), aborting`);
    }
  }
  return code;
}

function rejectBadIdToken(reply: TokenResponse): void {
  if (!reply.id_token) return;
  const problem = checkIdTokenClaims(decodeIdTokenClaims(reply.id_token));
  if (problem) throw new Error(`OIDC id_token rejected (${problem}), aborting`);
}

// Stores a sign-in's tokens unless a newer attempt or a cancel came first.
// A failure half-way leaves no partial session behind.
async function storeSignIn(attempt: number, reply: TokenResponse): Promise<void> {
  if (attempt !== latestAttempt) throw new Error(SUPERSEDED);
  const epoch = beginNewSession();
  try {
    // An identity from an earlier session must not pass for this one.
    if (!reply.id_token) await deleteCredential('ID_TOKEN');
    await persistTokens(reply);
  } catch (e) {
    if (epoch === currentSessionEpoch()) await clearTokens();
    throw e;
  }
  if (attempt !== latestAttempt) {
    if (epoch === currentSessionEpoch()) await clearTokens();
    throw new Error(SUPERSEDED);
  }
}

async function exchangeCodeForTokens(code: string, verifier: string): Promise<TokenResponse> {
  const request = sendHttpRequest({
    url: `${authBase()}connect/token`,
    method: 'POST',
    headers: FORM_HEADERS,
    body: new URLSearchParams({
      grant_type: 'authorization_code',
      code,
      redirect_uri: REDIRECT_URI,
      client_id: CLIENT_ID,
      code_verifier: verifier,
    }).toString(),
  });
  const reply: ApiResponse = await raceTimer(request, TOKEN_LIMIT_MS, 'Token endpoint timed out after 30s');
  return checkTokenResponse(reply, 'authorization_code');
}

function removeSessionItems(state: string): void {
  try {
    // A newer attempt's values stay.
    if (sessionStorage.getItem(SESSION_ITEMS.state) !== state) return;
    for (const item of Object.values(SESSION_ITEMS)) sessionStorage.removeItem(item);
  } catch {
    // Session storage unavailable: nothing to clean.
  }
}

/** The browser sign-in; resolves once the tokens are stored. */
export async function login(): Promise<void> {
  const attempt = ++latestAttempt;
  const verifier = makeCodeVerifier();
  const challenge = await codeChallengeFor(verifier);
  const state = randomHex64();
  const nonce = randomHex64();
  try {
    sessionStorage.setItem(SESSION_ITEMS.verifier, verifier);
    sessionStorage.setItem(SESSION_ITEMS.state, state);
    sessionStorage.setItem(SESSION_ITEMS.nonce, nonce);
    const callback = await oidcLogin(buildAuthorizationUrl(state, nonce, challenge), LOOPBACK_WAIT_S);
    if (attempt !== latestAttempt) throw new Error(SUPERSEDED);
    const code = codeFromCallback(callback.url, state);
    const reply = await exchangeCodeForTokens(code, verifier);
    if (reply.id_token) {
      const claims = decodeIdTokenClaims(reply.id_token);
      if (typeof claims?.nonce !== 'string' || claims.nonce !== nonce) {
        throw new Error('OIDC nonce mismatch — possible id_token replay, aborting');
      }
    }
    rejectBadIdToken(reply);
    await storeSignIn(attempt, reply);
  } finally {
    removeSessionItems(state);
  }
}

/** Ends a waiting browser sign-in; the pending `login` then fails with the host's text. */
export function cancelLogin(): Promise<void> {
  latestAttempt += 1;
  oidcCancelCallback().catch((e) => console.warn('[auth] oidc_cancel_callback failed:', e));
  return Promise.resolve();
}

/**
 * Signs in with a one-time code from a deep link. The code came from outside
 * the app: call this only after the user has confirmed, on the page, that a
 * browser sign-in is being completed.
 */
export async function signInWithHandoffCode(code: string): Promise<void> {
  const attempt = ++latestAttempt;
  const request = sendHttpRequest({
    url: `${authBase()}api/desktop/token-exchange`,
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
    body: JSON.stringify({ code }),
  });
  const reply = checkTokenResponse(
    await raceTimer(request, TOKEN_LIMIT_MS, 'Handoff token-exchange timed out after 30s'),
    'handoff_code',
  );
  rejectBadIdToken(reply);
  await storeSignIn(attempt, reply);
}
