import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ApiRequest, ApiResponse } from '../../bridge/host';
import { installFakeHost, type FakeHost } from '../../test/fakeHost';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../data/settings/settingsStore';
import {
  applyDesignTokens,
  bootstrapDesignTokens,
  designTokensUrl,
  installDesignTokensFocusSync,
} from './designTokens';
import { resetModuleStates } from '../../shared/state/moduleState';

const MINUTE = 60_000;
const root = document.documentElement.style;
const accent = () => root.getPropertyValue('--color-vanto-accent');

let host: FakeHost;
let requests: ApiRequest[];
let respond: (req: ApiRequest) => ApiResponse;

const json = (value: unknown, headers: Record<string, string> = {}): ApiResponse => ({
  status: 200,
  body: JSON.stringify(value),
  headers,
});

beforeEach(() => {
  resetModuleStates('designTokens');
  document.documentElement.removeAttribute('style');
  useSettingsStore.setState(DEFAULT_SETTINGS);
  host = installFakeHost();
  requests = [];
  respond = () => json({});
  host.handle('http_request', ({ req }) => {
    requests.push(req);
    return respond(req);
  });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('address', () => {
  it.each([
    ['https://quorlan.example/api/auth', 'https://quorlan.example/api/design-tokens?app=tvk'],
    ['http://127.0.0.1:8443/x/y?z=1', 'http://127.0.0.1:8443/api/design-tokens?app=tvk'],
    ['', 'https://quorlan.example/api/design-tokens?app=tvk'],
    ['not a url', 'https://quorlan.example/api/design-tokens?app=tvk'],
  ])('%s → %s', (authUrl, expected) => {
    expect(designTokensUrl(authUrl)).toBe(expected);
  });
});

describe('applying', () => {
  it('sets only text values under names of the pattern', () => {
    applyDesignTokens({
      'vanto-accent': 'red',
      'vanto-dark-bg': '#000',
      'vanto-a-b-c': '#111',
      vanto: '#222',
      'vanto-Accent': '#333',
      'vanto-a-b-c-d': '#444',
      accent: '#555',
      'vanto-success': '',
      'vanto-warning': 12,
    });
    const set = [...Array(root.length)].map((_, i) => root.item(i)).sort();
    expect(set).toEqual(['--color-vanto-a-b-c', '--color-vanto-accent', '--color-vanto-dark-bg']);
    expect(accent()).toBe('red');
  });
});

describe('bootstrapDesignTokens', () => {
  it.each([
    ['under tokens', { tokens: { 'vanto-accent': 'red' } }],
    ['at the top level', { 'vanto-accent': 'red' }],
  ])('applies a record %s, requested through http_request with the JSON accept header', async (_name, body) => {
    respond = () => json(body);
    await bootstrapDesignTokens();
    expect(accent()).toBe('red');
    expect(requests).toEqual([
      {
        url: 'https://quorlan.example/api/design-tokens?app=tvk',
        method: 'GET',
        headers: { Accept: 'application/json' },
        body: null,
      },
    ]);
  });

  it('revalidates with the entity tag; a 304 keeps the colours', async () => {
    respond = () => json({ 'vanto-accent': 'red' }, { etag: '"v1"' });
    await bootstrapDesignTokens();
    respond = () => ({ status: 304, body: '', headers: {} });
    await bootstrapDesignTokens();
    expect(requests[1]!.headers).toEqual({ Accept: 'application/json', 'If-None-Match': '"v1"' });
    expect(accent()).toBe('red');
  });

  it.each([
    ['a failed command', () => Promise.reject('network unreachable') as never, '[designTokens] fetch error:'],
    ['a 500', () => ({ status: 500, body: '', headers: {} }), '[designTokens] /api/design-tokens returned 500'],
    ['a body that is not JSON', () => ({ status: 200, body: '<html>', headers: {} }), '[designTokens] parse error:'],
    ['a record that is not an object', () => json(['vanto-accent']), '[designTokens] parse error:'],
    ['a 404', () => ({ status: 404, body: '', headers: {} }), null],
  ])('%s keeps the colours and logs %s', async (_name, reply, log) => {
    respond = () => json({ 'vanto-accent': 'blue' });
    await bootstrapDesignTokens();
    respond = reply as typeof respond;
    await bootstrapDesignTokens();
    expect(accent()).toBe('blue');
    if (log) expect(console.warn).toHaveBeenCalledWith(log, ...(log.endsWith(':') ? [expect.anything()] : []));
    else expect(console.warn).not.toHaveBeenCalled();
  });

  it('counts a 304 without a cache as an unexpected status', async () => {
    respond = () => ({ status: 304, body: '', headers: {} });
    await bootstrapDesignTokens();
    expect(console.warn).toHaveBeenCalledWith('[designTokens] /api/design-tokens returned 304');
    expect(root.length).toBe(0);
  });

  it('never removes a token a later record leaves out', async () => {
    respond = () => json({ 'vanto-accent': 'red' });
    await bootstrapDesignTokens();
    respond = () => json({ 'vanto-danger': 'pink' });
    await bootstrapDesignTokens();
    expect(accent()).toBe('red');
    expect(root.getPropertyValue('--color-vanto-danger')).toBe('pink');
  });
});

describe('focus sync', () => {
  const focus = () => window.dispatchEvent(new Event('focus'));
  // Only the clock is faked: the fake host answers on real timers.
  const settle = () => new Promise((r) => setTimeout(r, 10));

  it('checks at most every 5 minutes and refetches only a cache at least 15 minutes old', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    respond = () => json({ 'vanto-accent': 'red' });
    await bootstrapDesignTokens();
    const uninstall = installDesignTokensFocusSync();

    vi.setSystemTime(Date.now() + 10 * MINUTE);
    focus();
    await settle();
    expect(requests).toHaveLength(1);

    vi.setSystemTime(Date.now() + 6 * MINUTE);
    focus();
    focus();
    await settle();
    expect(requests).toHaveLength(2);

    vi.setSystemTime(Date.now() + 4 * MINUTE);
    focus();
    vi.setSystemTime(Date.now() + 3 * MINUTE);
    focus();
    await settle();
    expect(requests).toHaveLength(2);

    vi.setSystemTime(Date.now() + 9 * MINUTE);
    focus();
    await settle();
    expect(requests).toHaveLength(3);

    uninstall();
    vi.setSystemTime(Date.now() + 60 * MINUTE);
    focus();
    await settle();
    expect(requests).toHaveLength(3);
  });
});
