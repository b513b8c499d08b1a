import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_SETTINGS, useSettingsStore } from '../settings/settingsStore';
import { answer } from '../../test/dataHost';
import { getAccessToken } from './accessToken';
import { claimsFor, formOf, installAuthHost, makeIdToken, tokenReply, type AuthHost } from '../../test/authTestKit';
import { getIdTokenClaims } from './idToken';
import { logout } from './session';
import { startSilentRenewTimer, stopSilentRenewTimer } from './silentRenew';
import { EXPIRES_AT_ITEM, isAuthenticated, persistTokens, refreshTokens } from './tokens';

let data: AuthHost;
const SIGNED_IN = { AUTH_TOKEN: 'at-old', REFRESH_TOKEN: 'rt-old', ID_TOKEN: makeIdToken() };

beforeEach(() => {
  data = installAuthHost(SIGNED_IN);
  useSettingsStore.setState({ ...DEFAULT_SETTINGS, isConnectedToQuorlan: true, vantoApiKey: 'vk' });
  data.routes['/connect/token'] = () => tokenReply();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'debug').mockImplementation(() => {});
});
afterEach(() => {
  stopSilentRenewTimer();
  vi.restoreAllMocks();
  vi.useRealTimers();
  data.sqlite.close();
});

const stored = () => Object.fromEntries(data.creds.entries);
const failureOf = (p: Promise<unknown>) => p.then(() => 'resolved', (e) => (e instanceof Error ? e.message : String(e)));
const expiresIn = (ms: number) => localStorage.setItem(EXPIRES_AT_ITEM, String(Date.now() + ms));

describe('refreshTokens', () => {
  it('sends the refresh-token grant and stores the rotated tokens', async () => {
    await refreshTokens();
    const [req] = data.requestsTo('/connect/token');
    expect(formOf(req!)).toEqual([['grant_type', 'refresh_token'], ['refresh_token', 'rt-old'], ['client_id', 'tvk-desktop']]);
    expect(stored()).toMatchObject({ AUTH_TOKEN: 'at-new', REFRESH_TOKEN: 'rt-new', ID_TOKEN: SIGNED_IN.ID_TOKEN });
  });

  it.each([
    [400, true],
    [401, true],
    [429, false],
    [500, false],
    [503, false],
  ])('on status %i signs out: %s', async (status, signsOut) => {
    data.routes['/connect/token'] = () => answer(status, 'x'.repeat(400));
    expect(await failureOf(refreshTokens())).toBe(`Refresh rejected (${status}): ${'x'.repeat(300)}`);
    expect(await isAuthenticated()).toBe(!signsOut);
    expect(useSettingsStore.getState().isConnectedToQuorlan).toBe(!signsOut);
    if (signsOut) expect(stored()).toEqual({});
  });

  it('keeps the session when the request fails on the way', async () => {
    data.routes['/connect/token'] = () => Promise.reject('HTTP request failed: connection refused');
    expect(await failureOf(refreshTokens())).toBe('Refresh request failed: HTTP request failed: connection refused');
    expect(stored()).toEqual(SIGNED_IN);
  });

  it('fails without a refresh token', async () => {
    data.creds.entries.delete('REFRESH_TOKEN');
    expect(await failureOf(refreshTokens())).toBe('No refresh token available — login required');
    expect(data.requests).toEqual([]);
  });

  it('sends one grant for callers that refresh at the same moment', async () => {
    expiresIn(10_000);
    const tokens = await Promise.all([getAccessToken(), getAccessToken(), refreshTokens().then(() => 'done')]);
    expect(tokens).toEqual(['at-new', 'at-new', 'done']);
    expect(data.requestsTo('/connect/token')).toHaveLength(1);
  });

  it('does not bring tokens back when the user signed out while it ran', async () => {
    let reply!: () => void;
    data.routes['/connect/token'] = () => new Promise((r) => (reply = () => r(tokenReply())));
    const refresh = failureOf(refreshTokens());
    await vi.waitFor(() => expect(data.requests).toHaveLength(1));
    await logout();
    reply();
    expect(await refresh).toBe('Refresh discarded — the session changed while it ran');
    expect(stored()).toEqual({});
  });

  it('keeps the earlier id_token when the new one fails the checks', async () => {
    data.routes['/connect/token'] = () => tokenReply({ id_token: makeIdToken(claimsFor({ iss: 'https://evil.example' })) });
    await refreshTokens();
    expect(stored()).toMatchObject({ AUTH_TOKEN: 'at-new', ID_TOKEN: SIGNED_IN.ID_TOKEN });
  });
});

describe('getAccessToken', () => {
  it.each([
    ['far from expiry', () => expiresIn(120_000), tokenReply, 'at-old', 0],
    ['within the lead', () => expiresIn(30_000), tokenReply, 'at-new', 1],
    ['expired, refresh refused', () => expiresIn(-1_000), () => answer(400), null, 1],
    ['within the lead, token endpoint down', () => expiresIn(30_000), () => answer(503), 'at-old', 1],
    ['expired, token endpoint down', () => expiresIn(-1_000), () => answer(503), null, 1],
    ['no expiry, refresh works', () => localStorage.removeItem(EXPIRES_AT_ITEM), tokenReply, 'at-new', 1],
    ['expiry abc, refresh refused', () => localStorage.setItem(EXPIRES_AT_ITEM, 'abc'), () => answer(503), 'at-old', 1],
    ['expiry " 99999999999999xyz"', () => localStorage.setItem(EXPIRES_AT_ITEM, ' 99999999999999xyz'), tokenReply, 'at-old', 0],
  ])('%s', async (_name, arrange, reply, expected, grants) => {
    arrange();
    data.routes['/connect/token'] = () => reply();
    expect(await getAccessToken()).toBe(expected);
    expect(data.requestsTo('/connect/token')).toHaveLength(grants);
  });

  it('gives null without a token', async () => {
    data.creds.entries.clear();
    expect(await getAccessToken()).toBeNull();
  });
});

describe('persistTokens and logout', () => {
  it('warns about the session when the refresh token does not read back, and clears the warning otherwise', async () => {
    data.host.handle('get_credential', ({ key }) => (key === 'REFRESH_TOKEN' ? null : data.creds.entries.get(key) ?? null));
    await persistTokens({ access_token: 'a', expires_in: 60, refresh_token: 'r' });
    expect(useSettingsStore.getState().sessionWarning).toBe(true);
    await persistTokens({ access_token: 'a', expires_in: 60 });
    expect(useSettingsStore.getState().sessionWarning).toBe(false);
  });

  it('clears tokens, expiry, connection and product key even when one deletion fails', async () => {
    expiresIn(60_000);
    data.creds.fail = (cmd, key) => (cmd === 'delete_credential' && key === 'AUTH_TOKEN' ? 'locked' : null);
    await logout();
    expect(stored()).toEqual({ AUTH_TOKEN: 'at-old' });
    expect(localStorage.getItem(EXPIRES_AT_ITEM)).toBeNull();
    expect(useSettingsStore.getState()).toMatchObject({ isConnectedToQuorlan: false, vantoApiKey: '' });
    expect(console.warn).toHaveBeenCalledWith('[auth] delete AUTH_TOKEN failed:', 'locked');
  });
});

describe('getIdTokenClaims', () => {
  it.each([
    ['valid claims', claimsFor(), 'user-1'],
    ['another issuer host', claimsFor({ iss: 'https://quorlan.example.evil' }), null],
    ['no audience', claimsFor({ aud: undefined }), null],
    ['expired', claimsFor({ exp: Math.floor(Date.now() / 1000) - 120 }), null],
    ['no expiry', claimsFor({ exp: undefined }), null],
  ])('%s', async (_name, claims, sub) => {
    data.creds.entries.set('ID_TOKEN', makeIdToken(claims));
    expect((await getIdTokenClaims())?.sub ?? null).toBe(sub);
  });

  it.each([['two parts', 'a.b'], ['bad base64', 'a.@@@.c'], ['not JSON', `a.${Buffer.from('nope').toString('base64url')}.c`]])(
    'gives null for %s',
    async (_name, token) => {
      data.creds.entries.set('ID_TOKEN', token);
      expect(await getIdTokenClaims()).toBeNull();
    },
  );
});

describe('silent renewal', () => {
  // One interval, then the host's answers, which arrive as zero-delay timers.
  const tick = async () => {
    await vi.advanceTimersByTimeAsync(60_000);
    for (let i = 0; i < 40; i++) await vi.advanceTimersByTimeAsync(1);
  };

  it('renews near expiry, backs off after failures and gives up after five', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout', 'Date'] });
    const random = vi.spyOn(Math, 'random').mockReturnValue(0.99);
    expiresIn(200_000);
    startSilentRenewTimer();
    await tick();
    expect(data.requestsTo('/connect/token')).toHaveLength(0);
    await tick();
    expect(data.requestsTo('/connect/token')).toHaveLength(1);
    expect(stored().AUTH_TOKEN).toBe('at-new');

    expiresIn(0);
    data.routes['/connect/token'] = () => answer(503);
    for (let i = 0; i < 3; i++) await tick();
    expect(data.requestsTo('/connect/token')).toHaveLength(4);
    // After three failures a tick runs with probability 1/8.
    random.mockReturnValue(0.8);
    await tick();
    expect(data.requestsTo('/connect/token')).toHaveLength(4);
    random.mockReturnValue(0.9);
    await tick();
    expect(data.requestsTo('/connect/token')).toHaveLength(5);
    random.mockReturnValue(0.99);
    await tick();
    expect(data.requestsTo('/connect/token')).toHaveLength(6);
    expect(useSettingsStore.getState().sessionWarning).toBe(true);
    await tick();
    expect(data.requestsTo('/connect/token')).toHaveLength(6);
    expect(stored().AUTH_TOKEN).toBe('at-new');
  });

  it('resets the failure count after a success', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout', 'Date'] });
    const random = vi.spyOn(Math, 'random').mockReturnValue(0.99);
    expiresIn(0);
    data.routes['/connect/token'] = () => answer(503);
    startSilentRenewTimer();
    await tick();
    data.routes['/connect/token'] = () => tokenReply({ expires_in: 60 });
    await tick();
    // With a failure still counted, this draw would skip the tick.
    random.mockReturnValue(0);
    await tick();
    expect(data.requestsTo('/connect/token')).toHaveLength(3);
  });
});
