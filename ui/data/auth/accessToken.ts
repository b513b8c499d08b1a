// The access token of the signed-in user. Until the sign-in service lands
// this reads the stored token as it is, without expiry or refresh.
import { getCredential } from '../secrets/credentials';

export async function getAccessToken(): Promise<string | null> {
  try {
    const token = await getCredential('AUTH_TOKEN');
    if (!token) {
      console.warn('[auth] getAccessToken: AUTH_TOKEN not found in keychain');
      return null;
    }
    return token;
  } catch (e) {
    console.warn('[auth] getAccessToken failed:', e);
    return null;
  }
}
