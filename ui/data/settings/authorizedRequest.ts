import { sendHttpRequest, type ApiResponse } from '../../bridge/host';
import { getAccessToken } from '../auth/accessToken';
import { siteOrigin } from './siteLinks';

/**
 * A request to the account site with the user's access token; null without
 * a token. Errors of the bridge are thrown.
 */
export async function authorizedRequest(path: string, method: string, body?: unknown): Promise<ApiResponse | null> {
  const token = await getAccessToken();
  if (!token) return null;
  const headers: Record<string, string> = { Authorization: `Bearer ${token}`, Accept: 'application/json' };
  let text: string | null = null;
  if (body !== undefined) text = JSON.stringify(body);
  else if (['POST', 'PUT', 'PATCH'].includes(method.toUpperCase())) text = '{}';
  if (text !== null) headers['Content-Type'] = 'application/json';
  return sendHttpRequest({ url: siteOrigin() + path, method, headers, body: text });
}
