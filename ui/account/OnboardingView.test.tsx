import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { LOAD_PAGES_MS } from '../test/timeouts';
import { claimsFor, installAuthHost, makeIdToken, tokenReply, type AuthHost } from '../test/authTestKit';
import { loadSetting } from '../data/access/settingsTable';
import { getDb } from '../data/db/database';
import { stopSilentRenewTimer } from '../data/auth/silentRenew';
import { DEFAULT_SETTINGS, useSettingsStore } from '../data/settings/settingsStore';
import { answer } from '../test/dataHost';
import { AppRoutes, loadFrameRoutes } from '../frame/routes/AppRoutes';

let data: AuthHost;
let launchLink: string | null;

function Where() {
  return <output data-testid="path">{useLocation().pathname}</output>;
}

function openApp(path: string) {
  render(
    <MemoryRouter initialEntries={[path]}>
      <AppRoutes />
      <Where />
    </MemoryRouter>,
  );
}

const path = () => screen.getByTestId('path').textContent;
const exchangeRequests = () => data.requestsTo('/api/desktop/token-exchange');

// The frame's pages are loaded apart from the start page; here, before any test.
beforeAll(() => loadFrameRoutes(), LOAD_PAGES_MS);
beforeEach(() => {
  data = installAuthHost();
  useSettingsStore.setState(DEFAULT_SETTINGS);
  launchLink = null;
  data.host.handle('take_launch_deeplink', () => {
    const link = launchLink;
    launchLink = null;
    return link;
  });
  data.host.handle('oidc_cancel_callback', () => null);
  data.host.handle('plugin:window|unminimize', () => null);
  data.host.handle('plugin:window|set_focus', () => null);
  data.routes['/api/desktop/token-exchange'] = () => tokenReply({ id_token: makeIdToken(claimsFor({ sub: 'handoff-user' })) });
  for (const method of ['warn', 'error', 'info', 'debug'] as const) vi.spyOn(console, method).mockImplementation(() => {});
});
afterEach(() => {
  stopSilentRenewTimer();
  vi.restoreAllMocks();
  data.sqlite.close();
});

describe('browser sign-in from the page', () => {
  it('signs in, writes the user and leads on to the get-started page', async () => {
    let nonce = '';
    data.host.handle('oidc_login', ({ url }) => {
      const u = new URL(url);
      nonce = u.searchParams.get('nonce')!;
      return { url: `http://127.0.0.1:19847/callback?code=c&state=${u.searchParams.get('state')}` };
    });
    data.routes['/connect/token'] = () => tokenReply({ id_token: makeIdToken(claimsFor({ nonce, sub: 'user-42' })) });
    openApp('/onboarding');
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with Quorlan' }));
    await waitFor(() => expect(path()).toBe('/welcome'));
    expect(await loadSetting('USER_ID')).toBe('user-42');
    expect(await loadSetting('USER_EMAIL')).toBe('ann@example.org');
    expect(useSettingsStore.getState()).toMatchObject({ isConnectedToQuorlan: true, userEmail: 'ann@example.org' });
    const trace = JSON.parse(localStorage.getItem('tvk_signin_trace')!) as string[];
    expect(trace.at(-1)).toMatch(/handleSignIn FINALLY/);
    expect(trace.some((l) => l.endsWith('getIdTokenClaims done — sub=user-42'))).toBe(true);
    const db = await getDb();
    await waitFor(async () =>
      expect(await db.select('SELECT user_id, action FROM audit_log')).toEqual([{ user_id: 'user-42', action: 'auth.login.success' }]),
    );
  });

  it.each([
    ['OIDC callback timed out', 'Sign-in took too long. Please try again.'],
    ['OIDC state mismatch — possible CSRF, aborting', 'The sign-in response did not match this request. Please start again.'],
    ['Request failed: connection refused', 'Could not reach the sign-in service. Check your connection and try again.'],
  ])('shows the text for a failure "%s" and stays signed out', async (hostError, shown) => {
    data.host.handle('oidc_login', () => {
      throw hostError;
    });
    openApp('/onboarding');
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with Quorlan' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(shown);
    expect(screen.getByRole('button', { name: 'Sign in with Quorlan' })).toBeEnabled();
    expect(path()).toBe('/onboarding');
    expect(Object.fromEntries(data.creds.entries)).toEqual({});
  });

  const withSub = (sub: string | undefined) => (nonce: string) => tokenReply({ id_token: makeIdToken(claimsFor({ sub, nonce })) });
  const failIdentityWrite = () =>
    data.host.handle('plugin:sql|execute', () => {
      throw 'disk I/O error';
    });
  it.each([
    ['no ID token', () => tokenReply(), () => {}],
    ['an ID token without a subject', withSub(undefined), () => {}],
    ['a failed identity write', withSub('user-b'), failIdentityWrite],
  ])('a sign-in that stops after storing its tokens with %s signs out again', async (_name, reply, arrange) => {
    let nonce = '';
    data.host.handle('oidc_login', ({ url }) => {
      const u = new URL(url);
      nonce = u.searchParams.get('nonce')!;
      return { url: `http://127.0.0.1:19847/callback?code=c&state=${u.searchParams.get('state')}` };
    });
    data.routes['/connect/token'] = () => reply(nonce);
    openApp('/onboarding');
    await waitFor(() => expect(screen.getByRole('button', { name: 'Sign in with Quorlan' })).toBeEnabled());
    arrange();
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with Quorlan' }));
    await screen.findByRole('alert');
    expect(data.host.callsOf('store_credential').length).toBeGreaterThan(0);
    expect(Object.fromEntries(data.creds.entries)).toEqual({});
    expect(localStorage.getItem('tvk_auth_expires_at')).toBeNull();
    expect(useSettingsStore.getState().isConnectedToQuorlan).toBe(false);
    expect(path()).toBe('/onboarding');
  });

  it('cancel returns to the start at once, and the cancelled wait then ends in the general error', async () => {
    let endWait: (text: string) => void = () => {};
    data.host.handle('oidc_login', () => new Promise((_, reject) => (endWait = reject)));
    openApp('/onboarding');
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with Quorlan' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Cancel sign-in' }));
    expect(await screen.findByRole('button', { name: 'Sign in with Quorlan' })).toBeEnabled();
    expect(data.host.callsOf('oidc_cancel_callback')).toHaveLength(1);
    act(() => endWait('OIDC login cancelled'));
    expect(await screen.findByRole('alert')).toHaveTextContent('Sign-in failed. Please try again.');
  });

  it('a cancelled wait that fails after a new sign-in began leaves the new one waiting', async () => {
    const waits: ((text: string) => void)[] = [];
    data.host.handle('oidc_login', () => new Promise((_, reject) => waits.push(reject)));
    openApp('/onboarding');
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with Quorlan' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Cancel sign-in' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Sign in with Quorlan' }));
    await waitFor(() => expect(waits).toHaveLength(2));
    act(() => waits[0]!('OIDC login cancelled'));
    await new Promise((r) => setTimeout(r, 50));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('button', { name: 'Waiting for sign-in to complete…' })).toBeDisabled();
    // The guard still holds: a second click starts nothing.
    fireEvent.click(screen.getByRole('button', { name: 'Waiting for sign-in to complete…' }));
    expect(waits).toHaveLength(2);
  });
});

describe('deep links with a hand-off code', () => {
  it('asks first, redeems the launch link only after the click, and signs in', async () => {
    launchLink = 'quorlan-tvk://signin?code=h4nd0ff';
    openApp('/onboarding');
    const confirm = await screen.findByRole('button', { name: 'Continue sign-in' });
    expect(screen.getByRole('alertdialog')).toHaveTextContent('Finish signing in from your browser?');
    expect(exchangeRequests()).toEqual([]);
    fireEvent.click(confirm);
    await waitFor(() => expect(path()).toBe('/welcome'));
    expect(exchangeRequests().map((r) => JSON.parse(r.body!))).toEqual([{ code: 'h4nd0ff' }]);
    expect(await loadSetting('USER_ID')).toBe('handoff-user');
  });

  it('takes a link from the event like the launch link, and one hand-off per mounting', async () => {
    data.routes['/api/desktop/token-exchange'] = () => answer(400, '{"error":"invalid_grant"}');
    openApp('/onboarding');
    await waitFor(() => expect(data.host.callsOf('plugin:event|listen')).toHaveLength(1));
    act(() => data.host.fireEvent('deeplink-received', 'quorlan-tvk://signin?code=first'));
    fireEvent.click(await screen.findByRole('button', { name: 'Continue sign-in' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Sign-in failed. Please try again.');
    act(() => data.host.fireEvent('deeplink-received', 'quorlan-tvk://signin?code=second'));
    await new Promise((r) => setTimeout(r, 50));
    expect(screen.queryByRole('button', { name: 'Continue sign-in' })).toBeNull();
    expect(exchangeRequests()).toHaveLength(1);
  });

  it('cancel drops the offer without redeeming it', async () => {
    launchLink = 'quorlan-tvk://signin?code=unwanted';
    openApp('/onboarding');
    await screen.findByRole('alertdialog');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(exchangeRequests()).toEqual([]);
  });
});
