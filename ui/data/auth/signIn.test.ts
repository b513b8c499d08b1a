import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_SETTINGS, useSettingsStore } from '../settings/settingsStore';
import { answer } from '../../test/dataHost';
import { claimsFor, formOf, installAuthHost, makeIdToken, SITE, tokenReply, type AuthHost } from '../../test/authTestKit';
import { codeChallengeFor } from './pkce';
import { cancelLogin, login, signInWithHandoffCode } from './signIn';
import { EXPIRES_AT_ITEM } from './tokens';

let data: AuthHost;
let attempt: { state: string; nonce: string; verifier: string | null; url: URL } | null;
let callback: (a: NonNullable<typeof attempt>) => string | Promise<string>;

const goodCallback = (a: NonNullable<typeof attempt>) => `http://127.0.0.1:19847/callback?code=c0de&state=${a.state}&iss=${SITE}`;

beforeEach(() => {
  data = installAuthHost();
  useSettingsStore.setState(DEFAULT_SETTINGS);
  attempt = null;
  callback = goodCallback;
  data.host.handle('oidc_login', async ({ url }) => {
    const u = new URL(url);
    attempt = {
      state: u.searchParams.get('state')!,
      nonce: u.searchParams.get('nonce')!,
      verifier: sessionStorage.getItem('tvk_oidc_code_verifier'),
      url: u,
    };
    return { url: await callback(attempt) };
  });
  data.host.handle('oidc_cancel_callback', () => null);
  data.routes['/connect/token'] = () => tokenReply({ id_token: makeIdToken(claimsFor({ nonce: attempt?.nonce })) });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'debug').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
  data.sqlite.close();
});

const stored = () => Object.fromEntries(data.creds.entries);
const failureOf = (p: Promise<unknown>) => p.then(() => 'resolved', (e) => (e instanceof Error ? e.message : String(e)));

describe('login', () => {
  it('sends the authorization address with PKCE S256, state, nonce and the exact scope', async () => {
    await login();
    const a = attempt!;
    expect(data.host.callsOf('oidc_login')).toEqual([{ url: expect.any(String), timeoutSecs: 300 }]);
    expect(`${a.url.origin}${a.url.pathname}`).toBe(`${SITE}/connect/authorize`);
    expect([...a.url.searchParams.keys()]).toEqual([
      'client_id', 'redirect_uri', 'response_type', 'scope', 'state', 'nonce', 'code_challenge', 'code_challenge_method',
    ]);
    expect(a.url.search).toContain('scope=openid+profile+email+roles+customer_info+offline_access');
    expect(a.url.searchParams.get('client_id')).toBe('tvk-desktop');
    expect(a.url.searchParams.get('redirect_uri')).toBe('http://127.0.0.1:19847/callback');
    expect(a.url.searchParams.get('code_challenge_method')).toBe('S256');
    expect(a.state).toMatch(/^[0-9a-f]{64}$/);
    expect(a.nonce).toMatch(/^[0-9a-f]{64}$/);
    expect(a.verifier).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(a.url.searchParams.get('code_challenge')).toBe(await codeChallengeFor(a.verifier!));
    expect(a.url.searchParams.get('code_challenge')).toHaveLength(43);
  });

  it('redeems the code at the token endpoint and stores the tokens and expiry', async () => {
    const before = Date.now();
    await login();
    const [req] = data.requestsTo('/connect/token');
    expect(req!.method).toBe('POST');
    expect(req!.headers).toEqual({ 'Content-Type': 'application/x-www-form-urlencoded', Accept: 'application/json' });
    expect(formOf(req!)).toEqual([
      ['grant_type', 'authorization_code'],
      ['code', 'c0de'],
      ['redirect_uri', 'http://127.0.0.1:19847/callback'],
      ['client_id', 'tvk-desktop'],
      ['code_verifier', attempt!.verifier],
    ]);
    expect(stored()).toMatchObject({ AUTH_TOKEN: 'at-new', REFRESH_TOKEN: 'rt-new', ID_TOKEN: expect.any(String) });
    expect(Number(localStorage.getItem(EXPIRES_AT_ITEM))).toBeGreaterThanOrEqual(before + 300_000);
    for (const item of ['tvk_oidc_code_verifier', 'tvk_oidc_state', 'tvk_oidc_nonce']) expect(sessionStorage.getItem(item)).toBeNull();
  });

  it.each([
    ['an error (even with a code)', (s: string) => `error=access_denied&error_description=End-User+aborted&code=x&state=${s}`,
      'OIDC authorization error: access_denied — End-User aborted'],
    ['an error without description', () => 'error=login_required', 'OIDC authorization error: login_required'],
    ['no code', (s: string) => `state=${s}`, 'OIDC callback missing "code" parameter'],
    ['no state', () => 'code=x', 'OIDC callback missing "state" parameter'],
    ['a changed state', () => `code=x&state=${'0'.repeat(64)}`, 'OIDC state mismatch — possible CSRF, aborting'],
    ['a malformed iss', (s: string) => `code=x&state=${s}&iss=not-a-url`, 'OIDC callback has malformed "iss" parameter, aborting'],
    ['an iss of another host', (s: string) => `code=x&state=${s}&iss=https://evil.example/`,
      'OIDC issuer mismatch (got "evil.example", expected "quorlan.example"), aborting'],
  ])('refuses a callback with %s and stores nothing', async (_name, query, text) => {
    callback = (a) => `http://127.0.0.1:19847/callback?${query(a.state)}`;
    expect(await failureOf(login())).toBe(text);
    expect(data.requestsTo('/connect/token')).toEqual([]);
    expect(stored()).toEqual({});
  });

  it.each([
    ['without iss', (s: string) => `code=x&state=${s}`],
    ['with iss on the same host and another path', (s: string) => `code=x&state=${s}&iss=${SITE}/oidc`],
  ])('accepts a callback %s', async (_name, query) => {
    callback = (a) => `http://127.0.0.1:19847/callback?${query(a.state)}`;
    await login();
    expect(stored().AUTH_TOKEN).toBe('at-new');
  });

  it.each([
    ['another nonce', () => claimsFor({ nonce: 'f'.repeat(64) }), 'OIDC nonce mismatch — possible id_token replay, aborting'],
    ['an unreadable token', () => null, 'OIDC nonce mismatch — possible id_token replay, aborting'],
    ['an issuer of another host', () => claimsFor({ nonce: attempt!.nonce, iss: 'https://evil.example' }),
      'OIDC id_token rejected (issuer "evil.example", expected "quorlan.example"), aborting'],
    ['another audience', () => claimsFor({ nonce: attempt!.nonce, aud: ['other-app'] }),
      'OIDC id_token rejected (audience lacks "tvk-desktop"), aborting'],
    ['an expired token', () => claimsFor({ nonce: attempt!.nonce, exp: Math.floor(Date.now() / 1000) - 3600 }),
      'OIDC id_token rejected (expired), aborting'],
  ])('refuses an id_token with %s and stores nothing', async (_name, claims, text) => {
    data.routes['/connect/token'] = () => {
      const c = claims();
      return tokenReply({ id_token: c ? makeIdToken(c) : 'a.!!!.c' });
    };
    expect(await failureOf(login())).toBe(text);
    expect(stored()).toEqual({});
  });

  it('accepts an audience list that contains the client', async () => {
    data.routes['/connect/token'] = () => tokenReply({ id_token: makeIdToken(claimsFor({ nonce: attempt!.nonce, aud: ['x', 'tvk-desktop'] })) });
    await login();
    expect(stored().AUTH_TOKEN).toBe('at-new');
  });

  it("passes the host's error text through unchanged", async () => {
    callback = () => Promise.reject('OIDC callback timed out');
    expect(await failureOf(login())).toBe('OIDC callback timed out');
    expect(sessionStorage.getItem('tvk_oidc_state')).toBeNull();
  });

  it.each([
    ['an error reply', answer(400, '{"error":"invalid_grant","error_description":"code used"}'),
      'Token exchange failed (authorization_code): invalid_grant — code used'],
    ['a JSON reply without error', answer(500, '{"error_description":"boom"}'),
      'Token exchange failed (authorization_code): Token endpoint returned 500 — boom'],
    ['a text reply', answer(502, 'Bad gateway'), 'Token exchange failed (authorization_code): Token endpoint returned 502: Bad gateway'],
    ['a 200 that is not JSON', answer(200, '<html>'), /^Token endpoint returned non-JSON body: .+; body=<html>$/],
    ['a reply without access_token', answer(200, '{"expires_in":60}'), 'Token response missing access_token or expires_in'],
    ['a reply with expires_in as text', answer(200, '{"access_token":"a","expires_in":"60"}'), 'Token response missing access_token or expires_in'],
  ])('fails on %s from the token endpoint', async (_name, reply, text) => {
    data.routes['/connect/token'] = () => reply;
    const failure = await failureOf(login());
    if (typeof text === 'string') expect(failure).toBe(text);
    else expect(failure).toMatch(text);
    expect(stored()).toEqual({});
  });

  it('gives up on the token endpoint after 30 seconds', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    data.routes['/connect/token'] = () => new Promise(() => {});
    const result = failureOf(login());
    await vi.waitFor(() => expect(data.requestsTo('/connect/token')).toHaveLength(1));
    await vi.advanceTimersByTimeAsync(30_000);
    expect(await result).toBe('Token endpoint timed out after 30s');
  });

  it('signs out cleanly when storing the tokens fails half-way', async () => {
    data.creds.fail = (cmd, key) => (cmd === 'store_credential' && key === 'REFRESH_TOKEN' ? 'Failed to store credential: locked' : null);
    expect(await failureOf(login())).toBe('Failed to store credential: locked');
    expect(stored()).toEqual({});
    expect(localStorage.getItem(EXPIRES_AT_ITEM)).toBeNull();
  });

  it('does not let an earlier identity pass for a sign-in without id_token', async () => {
    data.creds.entries.set('ID_TOKEN', makeIdToken(claimsFor({ sub: 'someone-else' })));
    data.routes['/connect/token'] = () => tokenReply();
    await login();
    expect(stored().AUTH_TOKEN).toBe('at-new');
    expect(stored().ID_TOKEN).toBeUndefined();
  });
});

describe('cancel and later attempts', () => {
  it('stores nothing when the callback arrives after cancel', async () => {
    let arrive!: (url: string) => void;
    callback = () => new Promise((r) => (arrive = r));
    const first = failureOf(login());
    await vi.waitFor(() => expect(attempt).not.toBeNull());
    await cancelLogin();
    arrive(goodCallback(attempt!));
    expect(await first).toBe('OIDC sign-in cancelled or superseded by a newer attempt, aborting');
    expect(data.host.callsOf('oidc_cancel_callback')).toHaveLength(1);
    expect(data.requestsTo('/connect/token')).toEqual([]);
    expect(stored()).toEqual({});
  });

  it("leaves a newer attempt's session values when the older attempt ends", async () => {
    const waits: { fail: (e: string) => void }[] = [];
    callback = () => new Promise((_, reject) => waits.push({ fail: reject }));
    const older = failureOf(login());
    await vi.waitFor(() => expect(waits).toHaveLength(1));
    const newer = failureOf(login());
    await vi.waitFor(() => expect(waits).toHaveLength(2));
    const newerState = sessionStorage.getItem('tvk_oidc_state');
    waits[0]!.fail('OIDC callback cancelled by user');
    expect(await older).toBe('OIDC callback cancelled by user');
    expect(sessionStorage.getItem('tvk_oidc_state')).toBe(newerState);
    waits[1]!.fail('OIDC callback timed out');
    await newer;
    expect(sessionStorage.getItem('tvk_oidc_state')).toBeNull();
  });

  it('keeps the tokens of a hand-off sign-in that finished while a browser attempt waited', async () => {
    let arrive!: (url: string) => void;
    callback = () => new Promise((r) => (arrive = r));
    const browser = failureOf(login());
    await vi.waitFor(() => expect(attempt).not.toBeNull());
    data.routes['/api/desktop/token-exchange'] = () => tokenReply({ access_token: 'at-handoff', id_token: makeIdToken() });
    await signInWithHandoffCode('h1');
    arrive(goodCallback(attempt!));
    expect(await browser).toBe('OIDC sign-in cancelled or superseded by a newer attempt, aborting');
    expect(stored().AUTH_TOKEN).toBe('at-handoff');
  });
});

describe('signInWithHandoffCode', () => {
  it('redeems the code without a bearer token and stores the tokens', async () => {
    data.routes['/api/desktop/token-exchange'] = () => tokenReply({ id_token: makeIdToken() });
    await signInWithHandoffCode('one-time');
    const [req] = data.requestsTo('/api/desktop/token-exchange');
    expect(req).toMatchObject({
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
      body: '{"code":"one-time"}',
    });
    expect(stored()).toMatchObject({ AUTH_TOKEN: 'at-new', REFRESH_TOKEN: 'rt-new' });
  });

  it.each([
    ['a refused code', () => answer(400, '{"error":"invalid_grant","error_description":"hand-off code not found, expired or already used"}'),
      'Token exchange failed (handoff_code): invalid_grant — hand-off code not found, expired or already used'],
    ['an id_token for another client', () => tokenReply({ id_token: makeIdToken(claimsFor({ aud: 'web' })) }),
      'OIDC id_token rejected (audience lacks "tvk-desktop"), aborting'],
  ])('fails on %s and stores nothing', async (_name, reply, text) => {
    data.routes['/api/desktop/token-exchange'] = reply;
    expect(await failureOf(signInWithHandoffCode('c'))).toBe(text);
    expect(stored()).toEqual({});
  });

  it('gives up after 30 seconds', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    data.routes['/api/desktop/token-exchange'] = () => new Promise(() => {});
    const result = failureOf(signInWithHandoffCode('c'));
    await vi.waitFor(() => expect(data.requestsTo('/api/desktop/token-exchange')).toHaveLength(1));
    await vi.advanceTimersByTimeAsync(30_000);
    expect(await result).toBe('Handoff token-exchange timed out after 30s');
  });
});
