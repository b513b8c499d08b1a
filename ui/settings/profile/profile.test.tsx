import { render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { redactSecrets } from '../../data/auth/redact';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../data/settings/settingsStore';
import { installAuthHost, makeIdToken, claimsFor, SITE, type AuthHost } from '../../test/authTestKit';
import { answer } from '../../test/dataHost';
import { creditGauge, isAdministrator, ProfileView } from './ProfileView';
import { formatSyncDiagnostics, probeEndpoint, runSyncDiagnostics, syncSummaryLine } from './syncDiagnostics';

let data: AuthHost;

beforeEach(() => {
  for (const method of ['warn', 'error', 'debug'] as const) vi.spyOn(console, method).mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  data?.sqlite.close();
});

describe('profile rules', () => {
  it.each([
    ['Admin', true],
    [['user', 'SystemAdmin'], true],
    [['administrator'], false],
    ['administrator', false],
    [undefined, false],
    [42, false],
  ])('roles %j makes an administrator: %s', (roles, expected) => {
    expect(isAdministrator({ roles })).toBe(expected);
  });

  it.each([
    [4.99, 24.95, 'warning'],
    [0.5, 2.5, 'danger'],
    [5, 25, 'success'],
    [1, 5, 'warning'],
    [40, 100, 'success'],
    [-3, 0, 'danger'],
  ] as const)('a balance of %d fills %d %% in %s', (balance, width, tone) => {
    const g = creditGauge(balance);
    expect(g.widthPct).toBeCloseTo(width, 6);
    expect(g.tone).toBe(tone);
  });

  it('with the profile endpoint down, shows the ID token e-mail, name and subject', async () => {
    data = installAuthHost({ AUTH_TOKEN: 'at', ID_TOKEN: makeIdToken(claimsFor({ name: 'Ann Berg', sub: 'member-77' })) });
    useSettingsStore.setState({ ...DEFAULT_SETTINGS, vantoApiKey: 'vk' });
    render(<MemoryRouter><ProfileView /></MemoryRouter>);
    await screen.findByText('Ann Berg');
    expect(screen.getByText('member-77')).toBeInTheDocument();
    await waitFor(() => expect(useSettingsStore.getState().userEmail).toBe('ann@example.org'));
  });
});

describe('sync diagnostics', () => {
  it('without a token still probes all 17 paths, unauthenticated', async () => {
    data = installAuthHost();
    useSettingsStore.setState({ ...DEFAULT_SETTINGS, authUrl: `${SITE}/` });
    const d = await runSyncDiagnostics();
    expect(data.requests).toHaveLength(17);
    expect(data.requests.every((r) => !('Authorization' in r.headers))).toBe(true);
    expect(syncSummaryLine(d)).toBe('Token: MANGLER · 0 OK · 17 × 404');
    const md = formatSyncDiagnostics(d);
    expect(md).toContain('**Token i keychain:** NEI — login mangler');
    expect(md.match(/^### GET /gm)).toHaveLength(17);
    expect(md.match(/^- \*\*Auth:\*\* \(none\)$/gm)).toHaveLength(17);
  });

  it('never shows a key or the access token in clear', async () => {
    const token = 'eyJhbGciOiJSUzI1NiJ9.access-token-body-1234567890';
    data = installAuthHost({ AUTH_TOKEN: token });
    const productKey = 'vk_live_0123456789abcdefghijklmnop';
    data.respond = () => answer(200, JSON.stringify({ filler: 'x'.repeat(600), nested: { vantoKey: productKey, apiToken: 'tok_9876543210zyxwvut' } }));
    const probe = await probeEndpoint(`${SITE}/api/me/vanto-key`, token);
    const md = formatSyncDiagnostics({ ...(await runSyncDiagnostics()), results: [probe] });
    expect(md).not.toContain(productKey);
    expect(md).not.toContain('access-token');
    expect(probe.authPrefix).toBe(`Bearer <${token.length} tegn>`);
  });

  it.each([
    ['{"key":"sk-abcdefghijklmnop","name":"k"}', '{"key":"sk-abcde…","name":"k"}'],
    ['{"list":[{"client_secret":"s3cr3t-value-long"}]}', '{"list":[{"client_secret":"s3cr3t-v…"}]}'],
    ['<html>key sk-proj-abcdefghij0123456789 here</html>', '<html>key sk-proj-… here</html>'],
    ['{"id":"u-1","tokens":12}', '{"id":"u-1","tokens":12}'],
    ['plain words without secrets', 'plain words without secrets'],
  ])('redacts %s', (body, expected) => {
    expect(redactSecrets(body)).toBe(expected);
  });
});
