// The gateway's address test and its authentication headers.
import { getAccessToken } from '../../data/auth/accessToken';
import { PRODUCT } from '../../bridge/product';

export const CLIENT_ID = 'tvk';

/**
 * Whether an address is the maker's gateway. Decided by the parsed host
 * name, so a look-alike address that merely contains the name never gets
 * the product key or the access token.
 */
export function isGatewayAddress(address: string): boolean {
  try {
    return new URL(address).hostname.toLowerCase() === PRODUCT.apiHost.toLowerCase();
  } catch {
    return false;
  }
}

export async function buildVantoProxyHeaders(productKey: string): Promise<Record<string, string>> {
  const token = await getAccessToken();
  if (token) return { 'X-Vanto-Key': productKey, Authorization: `Bearer ${token}`, 'X-Client-Id': CLIENT_ID };
  console.warn('[api] buildVantoProxyHeaders: no OIDC token, falling back to legacy single-key auth');
  return { Authorization: `Bearer ${productKey}` };
}
