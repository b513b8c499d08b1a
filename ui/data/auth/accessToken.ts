// The one way other modules get the access token: refreshed when it is
// within a minute of expiry.
import { getCredential } from '../secrets/credentials';
import { readExpiresAt, refreshTokens } from './tokens';

const REFRESH_LEAD_MS = 60_000;

async function storedToken(): Promise<string | null> {
  try {
    return (await getCredential('AUTH_TOKEN')) || null;
  } catch (e) {
    console.warn('[auth] getAccessToken: AUTH_TOKEN read failed:', e);
    return null;
  }
}

export async function getAccessToken(): Promise<string | null> {
  const token = await storedToken();
  if (!token) {
    console.warn('[auth] getAccessToken: AUTH_TOKEN not found in keychain');
    return null;
  }
  const expiresAt = readExpiresAt();
  if (expiresAt === null || Number.isNaN(expiresAt)) {
    console.warn(
      expiresAt === null
        ? '[auth] getAccessToken: no EXPIRES_AT, attempting one-shot refresh'
        : '[auth] getAccessToken: EXPIRES_AT is NaN, attempting one-shot refresh',
    );
    try {
      await refreshTokens();
      return await storedToken();
    } catch (e) {
      console.warn('[auth] one-shot refresh failed:', e);
      return token;
    }
  }
  if (Date.now() < expiresAt - REFRESH_LEAD_MS) return token;
  try {
    await refreshTokens();
    return await storedToken();
  } catch (e) {
    console.warn('[auth] on-demand refresh failed:', e);
    // A refresh that failed without signing out leaves a token that may still be good.
    const kept = await storedToken();
    const keptExpiry = readExpiresAt();
    return kept && keptExpiry !== null && Date.now() < keptExpiry ? kept : null;
  }
}
