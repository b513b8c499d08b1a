// Test helpers for the sign-in and token service: ID tokens and a token
// endpoint behind the data host's HTTP bridge.
import type { ApiRequest, ApiResponse } from '../bridge/host';
import { answer, installDataHost, type DataHost } from './dataHost';

export const SITE = 'https://quorlan.example';

const b64u = (o: unknown) => Buffer.from(JSON.stringify(o)).toString('base64url');

export function claimsFor(over: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    iss: SITE,
    aud: 'tvk-desktop',
    exp: Math.floor(Date.now() / 1000) + 3600,
    sub: 'user-1',
    email: 'ann@example.org',
    ...over,
  };
}

export const makeIdToken = (claims: Record<string, unknown> = claimsFor()) => `${b64u({ alg: 'RS256' })}.${b64u(claims)}.sig`;

export const tokenReply = (over: Record<string, unknown> = {}): ApiResponse =>
  answer(200, JSON.stringify({ access_token: 'at-new', expires_in: 300, refresh_token: 'rt-new', ...over }));

export interface AuthHost extends DataHost {
  /** Requests to one path of the account site. */
  requestsTo(path: string): ApiRequest[];
  /** Answers requests by path; unlisted paths answer 404. */
  routes: Record<string, (req: ApiRequest) => ApiResponse | Promise<ApiResponse>>;
}

export function installAuthHost(credentials: Record<string, string> = {}): AuthHost {
  const data = installDataHost(credentials) as AuthHost;
  data.routes = {};
  data.requestsTo = (path) => data.requests.filter((r) => r.url.split('?')[0] === SITE + path);
  data.respond = (req) => {
    const route = data.routes[new URL(req.url).pathname];
    return route ? route(req) : answer(404, 'not found');
  };
  return data;
}

export const formOf = (req: ApiRequest) => [...new URLSearchParams(req.body ?? '').entries()];
