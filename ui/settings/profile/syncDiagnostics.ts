// Administrators' probe of every account-site path the page reads, as a
// Markdown report (in Norwegian, as the support team reads it).
import { sendHttpRequest } from '../../bridge/host';
import { getAccessToken } from '../../data/auth/accessToken';
import { authBase } from '../../data/auth/authBase';
import { redactSecrets } from '../../data/auth/redact';

export const SYNC_DIAGNOSTIC_PATHS = [
  '/api/me',
  '/api/me/credits',
  '/api/me/billing-settings',
  '/api/me/customer-type',
  '/api/me/account-status',
  '/api/me/allowed-models?app=tvk',
  '/api/me/api-settings',
  '/api/me/theme',
  '/api/me/api-keys-summary',
  '/api/me/plan',
  '/api/me/employees',
  '/api/me/vanto-key',
  '/api/me/autotopup',
  '/api/account/balance',
  '/api/account/preferences',
  '/api/account/vanto-key?app=tvk',
  '/api/exchange-rates',
] as const;

export interface EndpointProbe {
  url: string;
  method: 'GET';
  authPrefix: string;
  status: number;
  bodyPreview: string;
  ok: boolean;
  error?: string;
}

export interface SyncDiagnostics {
  generatedAt: string;
  base: string;
  hasToken: boolean;
  tokenLength: number;
  results: EndpointProbe[];
  summary: { total: number; ok: number; unauthorized: number; notFound: number; serverError: number; networkError: number };
}

// An access token is opaque: its length tells enough, its start would be a usable secret's first part.
export const authLabel = (token: string | null): string => (token ? `Bearer <${token.length} tegn>` : '(none)');

export async function probeEndpoint(url: string, token: string | null): Promise<EndpointProbe> {
  const headers: Record<string, string> = { Accept: 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const base = { url, method: 'GET' as const, authPrefix: authLabel(token) };
  try {
    const reply = await sendHttpRequest({ url, method: 'GET', headers, body: null });
    const ok = reply.status >= 200 && reply.status <= 299;
    return { ...base, status: reply.status, bodyPreview: redactSecrets(reply.body ?? '').slice(0, 500), ok };
  } catch (e) {
    return { ...base, status: 0, bodyPreview: '', ok: false, error: e instanceof Error ? e.message : String(e) };
  }
}

export async function runSyncDiagnostics(): Promise<SyncDiagnostics> {
  const token = await getAccessToken().catch(() => null);
  const base = authBase().replace(/\/$/, '');
  const results: EndpointProbe[] = [];
  for (const path of SYNC_DIAGNOSTIC_PATHS) results.push(await probeEndpoint(base + path, token));
  const count = (test: (r: EndpointProbe) => boolean) => results.filter(test).length;
  return {
    generatedAt: new Date().toISOString(),
    base,
    hasToken: !!token,
    tokenLength: token?.length ?? 0,
    results,
    summary: {
      total: results.length,
      ok: count((r) => r.ok),
      unauthorized: count((r) => r.status === 401),
      notFound: count((r) => r.status === 404),
      serverError: count((r) => r.status >= 500),
      networkError: count((r) => r.status === 0),
    },
  };
}

export function formatSyncDiagnostics(d: SyncDiagnostics): string {
  const lines = [
    '# synk-feil-diagnose',
    '',
    `**Generert:** ${d.generatedAt}`,
    `**Base:** ${d.base}`,
    `**Token i keychain:** ${d.hasToken ? `ja (${d.tokenLength} tegn)` : 'NEI — login mangler'}`,
    '',
    '## Sammendrag',
    '',
    `- Totalt probet: ${d.summary.total}`,
    `- 2xx OK: ${d.summary.ok}`,
    `- 401 Unauthorized: ${d.summary.unauthorized}`,
    `- 404 Not Found: ${d.summary.notFound}`,
    `- 5xx Server error: ${d.summary.serverError}`,
    `- 0 Network/transport error: ${d.summary.networkError}`,
    '',
    '## Per-endpoint',
    '',
  ];
  for (const r of d.results) {
    lines.push(`### ${r.method} ${r.url}`, '', `- **Auth:** ${r.authPrefix}`);
    lines.push(`- **Status:** ${r.status}${r.error ? ` (network error: ${r.error})` : ''}`);
    if (r.bodyPreview) lines.push('- **Body (≤500 tegn):**', '', '```', r.bodyPreview, '```');
    else if (!r.error) lines.push('- **Body:** _(empty)_');
    lines.push('');
  }
  return lines.join('\n');
}

/** The one-line summary above the report. */
export function syncSummaryLine(d: SyncDiagnostics): string {
  const parts = [`Token: ${d.hasToken ? `${d.tokenLength} tegn` : 'MANGLER'}`, `${d.summary.ok} OK`];
  const extra: [number, string][] = [
    [d.summary.unauthorized, ' × 401'],
    [d.summary.notFound, ' × 404'],
    [d.summary.serverError, ' × 5xx'],
    [d.summary.networkError, ' × nett'],
  ];
  for (const [n, label] of extra) if (n > 0) parts.push(`${n}${label}`);
  return parts.join(' · ');
}
