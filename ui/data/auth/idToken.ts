// The ID token's claims, read only after the checks that make them ours:
// issued by the account site, for this client, and not expired.
import { getCredential } from '../secrets/credentials';
import { authHost, CLIENT_ID } from './authBase';
import { base64UrlDecode } from './pkce';

export interface IdTokenClaims {
  sub?: unknown;
  email?: unknown;
  preferred_username?: unknown;
  name?: unknown;
  nonce?: unknown;
  roles?: unknown;
  iss?: unknown;
  aud?: unknown;
  exp?: unknown;
  [claim: string]: unknown;
}

/** The account's subject id, or '' when the claims have none. */
export function claimSubject(claims: IdTokenClaims | null): string {
  return typeof claims?.sub === 'string' ? claims.sub : '';
}

/** The account's e-mail: `email`, else `preferred_username`, else ''. */
export function claimEmail(claims: IdTokenClaims | null): string {
  if (typeof claims?.email === 'string' && claims.email) return claims.email;
  return typeof claims?.preferred_username === 'string' ? claims.preferred_username : '';
}

// Tolerated difference between this machine's clock and the provider's.
const CLOCK_SKEW_S = 60;

/** The claims object of a token, or null (logged) when it cannot be read. */
export function decodeIdTokenClaims(token: string): IdTokenClaims | null {
  const parts = token.split('.');
  if (parts.length !== 3) return null;
  try {
    const json = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(base64UrlDecode(parts[1] ?? ''))) as unknown;
    if (!json || typeof json !== 'object' || Array.isArray(json)) throw new Error('claims are not a JSON object');
    return json as IdTokenClaims;
  } catch (e) {
    console.warn('[auth] Failed to parse id_token:', e);
    return null;
  }
}

/** Why the claims may not be used, or null when they pass. */
export function checkIdTokenClaims(claims: IdTokenClaims | null, nowMs = Date.now()): string | null {
  if (!claims) return 'unreadable';
  let issuerHost: string | null = null;
  try {
    issuerHost = typeof claims.iss === 'string' ? new URL(claims.iss).host : null;
  } catch {
    issuerHost = null;
  }
  const expected = authHost();
  if (issuerHost !== expected) return `issuer "${issuerHost ?? String(claims.iss)}", expected "${expected}"`;
  const aud = claims.aud;
  if (!(aud === CLIENT_ID || (Array.isArray(aud) && aud.includes(CLIENT_ID)))) return `audience lacks "${CLIENT_ID}"`;
  if (typeof claims.exp !== 'number' || nowMs / 1000 >= claims.exp + CLOCK_SKEW_S) return 'expired';
  return null;
}

/** The stored ID token's claims when they pass the checks, else null. */
export async function getIdTokenClaims(): Promise<IdTokenClaims | null> {
  let token: string | null;
  try {
    token = await getCredential('ID_TOKEN');
  } catch (e) {
    console.warn('[auth] getIdTokenClaims: ID_TOKEN read failed:', e);
    return null;
  }
  if (!token) return null;
  const claims = decodeIdTokenClaims(token);
  if (!claims) return null;
  const problem = checkIdTokenClaims(claims);
  if (problem) {
    console.warn(`[auth] id_token claims not used: ${problem}`);
    return null;
  }
  return claims;
}
