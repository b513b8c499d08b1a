import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../test/fakeHost';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../data/settings/settingsStore';
import { ConnectivityBanner } from './ConnectivityBanner';
import { healthUrl, probeConnectivity } from './connectivity';

let host: FakeHost;
let reply: () => unknown;

beforeEach(() => {
  vi.useFakeTimers();
  useSettingsStore.setState(DEFAULT_SETTINGS);
  host = installFakeHost();
  reply = () => ({ status: 200, body: '', headers: {} });
  host.handle('http_request', () => reply());
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const never = () => new Promise(() => {});
const status = (s: number) => () => ({ status: s, body: '', headers: {} });

describe('probe', () => {
  it.each([
    ['200', status(200), undefined, true],
    ['404', status(404), undefined, true],
    ['499', status(499), undefined, true],
    ['500', status(500), undefined, false],
    ['199', status(199), undefined, false],
    ['a failed command and a 401 from the web view', () => Promise.reject('bridge down'), 401, true],
    ['a failed command and a 204 from the web view', () => Promise.reject('bridge down'), 204, true],
    ['a failed command and a 403 from the web view', () => Promise.reject('bridge down'), 403, false],
    ['a failed command and a failed web-view request', () => Promise.reject('bridge down'), null, false],
  ])('%s → online %s', async (_name, answer, fetchStatus, online) => {
    reply = answer;
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => {
        if (fetchStatus === null) throw new TypeError('Load failed');
        return new Response(null, { status: fetchStatus ?? 200 });
      }),
    );
    const result = probeConnectivity('https://quorlan.example/api/auth');
    await vi.advanceTimersByTimeAsync(10);
    await expect(result).resolves.toBe(online);
    expect(host.callsOf('http_request')).toEqual([
      { req: { url: 'https://quorlan.example/api/health', method: 'GET', headers: {}, body: null } },
    ]);
  });

  it('a probe that hangs is offline after 5 seconds', async () => {
    reply = never;
    const result = probeConnectivity('');
    await vi.advanceTimersByTimeAsync(5_000);
    await expect(result).resolves.toBe(false);
  });

  it.each([
    ['http://127.0.0.1:9/api/auth', 'http://127.0.0.1:9/api/health'],
    ['::bad::', 'https://quorlan.example/api/health'],
  ])('health address of %s is %s', (authUrl, expected) => {
    expect(healthUrl(authUrl)).toBe(expected);
  });
});

describe('banner', () => {
  const settle = () => act(() => vi.advanceTimersByTimeAsync(10));

  it('shows the offline notice when the probe fails and the reconnected notice for 4 seconds when it recovers', async () => {
    reply = status(500);
    render(<ConnectivityBanner />);
    await settle();
    expect(screen.getByRole('status')).toHaveTextContent('You are offline');
    expect(useSettingsStore.getState().isRo1Reachable).toBe(false);

    reply = status(200);
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    await settle();
    expect(screen.getByRole('status')).toHaveTextContent('Back online');
    expect(useSettingsStore.getState().isRo1Reachable).toBe(true);

    await act(() => vi.advanceTimersByTimeAsync(4_000));
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('shows nothing while online or checking', async () => {
    render(<ConnectivityBanner />);
    await settle();
    expect(screen.queryByRole('status')).toBeNull();
    reply = never;
    act(() => void window.dispatchEvent(new Event('focus')));
    await settle();
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('the web view going offline reports offline at once, without a probe', async () => {
    render(<ConnectivityBanner />);
    await settle();
    const probes = host.callsOf('http_request').length;
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    act(() => void window.dispatchEvent(new Event('offline')));
    expect(screen.getByRole('status')).toHaveTextContent('You are offline');
    act(() => void window.dispatchEvent(new Event('focus')));
    await settle();
    expect(host.callsOf('http_request')).toHaveLength(probes);
  });
});
