import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../../test/fakeHost';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../../data/settings/settingsStore';
import { fetchLatestVersion, firstReleaseNoteLine, isNewerVersion } from './latestVersion';
import { UpdateBanner } from './UpdateBanner';

describe('isNewerVersion from 1.53.129', () => {
  it.each([
    ['1.53.130', true],
    ['1.53.129', false],
    ['1.53.129.0', false],
    ['1.52.9', false],
    ['1.54', true],
    ['2', true],
    ['1.53.130-rc1', true],
    ['1.53.0-beta', false],
    ['v1.60.0', false],
    ['1..200', false],
    ['', false],
  ])('%s → %s', (candidate, newer) => {
    expect(isNewerVersion('1.53.129', candidate)).toBe(newer);
  });

  it('a current version without a leading digit makes nothing newer', () => {
    expect(isNewerVersion('dev', '9.9.9')).toBe(false);
  });
});

describe('firstReleaseNoteLine', () => {
  it.each([
    ['# 1.53.130\n\n- Faster start-up\n- Fewer clicks', 'Faster start-up'],
    ['## Changes\r\n  *   Bold fix  \r\n', 'Bold fix'],
    ['  Plain first line\nsecond', 'Plain first line'],
    ['# Only a heading\n\n', ''],
    ['-', ''],
  ])('%j → %j', (notes, line) => {
    expect(firstReleaseNoteLine(notes)).toBe(line);
  });
});

let host: FakeHost;
let latest: () => unknown;
const served = (body: Record<string, unknown>, status = 200) => () => ({ status, body: JSON.stringify(body), headers: {} });
const NEWER = { version: '1.53.130', downloadUrl: 'https://dl.quorlan.example/i.exe', sha256: 'ab12', releaseNotes: '# New\n- Faster start-up' };

beforeEach(() => {
  useSettingsStore.setState(DEFAULT_SETTINGS);
  host = installFakeHost();
  latest = served(NEWER);
  host.handle('plugin:app|version', () => '1.53.129');
  host.handle('http_request', () => latest());
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('fetchLatestVersion', () => {
  it('asks the account site without a token and reads the record', async () => {
    latest = served({ version: '2.0', downloadUrl: 'https://d/x' });
    await expect(fetchLatestVersion()).resolves.toEqual({ version: '2.0', publishedUtc: '', downloadUrl: 'https://d/x', releaseNotes: undefined, sha256: undefined });
    expect(host.callsOf('http_request')).toEqual([
      { req: { url: 'https://quorlan.example/api/tvk/latest-version', method: 'GET', headers: { Accept: 'application/json' }, body: null } },
    ]);
  });

  it.each([
    ['404', served(NEWER, 404)],
    ['500', served(NEWER, 500)],
    ['no version', served({ downloadUrl: 'https://d/x' })],
    ['empty address', served({ version: '2.0', downloadUrl: '' })],
    ['no JSON', () => ({ status: 200, body: '<html>', headers: {} })],
    ['a failed command', () => Promise.reject('host bridge: gone')],
  ])('%s → null', async (_name, answer) => {
    latest = answer;
    await expect(fetchLatestVersion()).resolves.toBeNull();
  });
});

const tick = async () => {
  for (let i = 0; i < 5; i++) await act(async () => vi.advanceTimersByTimeAsync(5));
};
const bannerText = () => screen.queryByRole('status')?.textContent ?? null;

describe('UpdateBanner', () => {
  beforeEach(() => vi.useFakeTimers());

  it('a newer version with a digest downloads once and offers the restart', async () => {
    let finish!: () => void;
    host.handle('download_update', () => new Promise<void>((resolve) => (finish = resolve)));
    render(<UpdateBanner />);
    await tick();
    expect(bannerText()).toContain('Downloading version 1.53.130…— Faster start-up');
    expect(host.callsOf('download_update')).toEqual([{ url: NEWER.downloadUrl, expectedSha256: 'ab12', version: '1.53.130' }]);

    finish();
    await tick();
    expect(bannerText()).toContain('Update 1.53.130 ready — installs automatically on restart');
    expect(bannerText()).not.toContain('Faster');

    // Later checks of the same version never download again.
    fireEvent.focus(window);
    await act(async () => vi.advanceTimersByTimeAsync(1_800_000));
    expect(host.callsOf('http_request')).toHaveLength(3);
    expect(host.callsOf('download_update')).toHaveLength(1);

    host.handle('apply_pending_update_now', () => null);
    host.handle('plugin:process|exit', () => null);
    fireEvent.click(screen.getByRole('button', { name: 'Restart and install' }));
    await tick();
    expect(host.calls.slice(-2).map((c) => c.cmd)).toEqual(['apply_pending_update_now', 'plugin:process|exit']);
    expect(host.callsOf('plugin:process|exit')).toEqual([{ code: 0 }]);
  });

  it('a failed restart shows the download button, which opens the installer address', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    host.handle('download_update', () => null);
    host.handle('apply_pending_update_now', () => Promise.reject('no pending update'));
    host.handle('plugin:shell|open', () => null);
    render(<UpdateBanner />);
    await tick();
    fireEvent.click(screen.getByRole('button', { name: 'Restart and install' }));
    await tick();
    expect(host.callsOf('plugin:process|exit')).toEqual([]);
    expect(console.error).toHaveBeenCalledWith('[updater] apply-now failed:', 'no pending update');
    fireEvent.click(screen.getByRole('button', { name: 'Download' }));
    await tick();
    expect(host.callsOf('plugin:shell|open')).toEqual([{ path: NEWER.downloadUrl }]);
  });

  it('a failed download is retried at the next focus', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    let fail = true;
    host.handle('download_update', () => (fail ? Promise.reject('download failed: HTTP 404 Not Found') : null));
    render(<UpdateBanner />);
    await tick();
    expect(bannerText()).toContain('New version 1.53.130 available');
    expect(screen.getByRole('button', { name: 'Download' })).toBeInTheDocument();
    expect(console.error).toHaveBeenCalledWith('[updater] background download failed:', 'download failed: HTTP 404 Not Found');

    fail = false;
    fireEvent.focus(window);
    await tick();
    expect(host.callsOf('download_update')).toHaveLength(2);
    expect(bannerText()).toContain('ready');
  });

  it('without a digest: the version with skip and close only, nothing downloaded', async () => {
    latest = served({ ...NEWER, sha256: undefined });
    render(<UpdateBanner />);
    await tick();
    expect(bannerText()).toContain('New version 1.53.130 available');
    expect(screen.getAllByRole('button').map((b) => b.textContent || b.getAttribute('aria-label'))).toEqual(['Skip this version', 'Dismiss']);
    expect(host.callsOf('download_update')).toEqual([]);
  });

  it.each([
    ['the same version', served({ ...NEWER, version: '1.53.129' })],
    ['an older version', served({ ...NEWER, version: '1.52.9' })],
    ['a version without a leading digit', served({ ...NEWER, version: 'v1.60.0' })],
  ])('%s: no banner and no download', async (_name, answer) => {
    latest = answer;
    render(<UpdateBanner />);
    await tick();
    expect(bannerText()).toBeNull();
    expect(host.callsOf('download_update')).toEqual([]);
  });

  it('no version from the host: no check at all', async () => {
    host.handle('plugin:app|version', () => Promise.reject('refused'));
    render(<UpdateBanner />);
    await tick();
    expect(host.callsOf('http_request')).toEqual([]);
  });

  it('a failed check keeps the banner it had', async () => {
    host.handle('download_update', () => null);
    render(<UpdateBanner />);
    await tick();
    latest = served({}, 500);
    fireEvent.focus(window);
    await tick();
    expect(bannerText()).toContain('ready');
  });

  it('skip hides this version for good and shows the next one', async () => {
    latest = served({ ...NEWER, sha256: '' });
    const first = render(<UpdateBanner />);
    await tick();
    fireEvent.click(screen.getByRole('button', { name: 'Skip this version' }));
    expect(useSettingsStore.getState().skippedUpdateVersion).toBe('1.53.130');
    expect(bannerText()).toBeNull();
    first.unmount();

    // A new start: still skipped; a later version shows again.
    render(<UpdateBanner />);
    await tick();
    expect(bannerText()).toBeNull();
    latest = served({ ...NEWER, version: '1.53.131', sha256: '' });
    fireEvent.focus(window);
    await tick();
    expect(bannerText()).toContain('1.53.131');
  });

  it('close hides the banner through later checks until the next start', async () => {
    latest = served({ ...NEWER, sha256: '' });
    const first = render(<UpdateBanner />);
    await tick();
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    fireEvent.focus(window);
    await tick();
    expect(bannerText()).toBeNull();
    expect(useSettingsStore.getState().skippedUpdateVersion).toBeNull();
    first.unmount();
    render(<UpdateBanner />);
    await tick();
    expect(bannerText()).toContain('1.53.130');
  });
});
