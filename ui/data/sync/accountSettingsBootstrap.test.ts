import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb } from '../db/database';
import { DEFAULT_SETTINGS, useSettingsStore } from '../settings/settingsStore';
import { answer, installDataHost, type DataHost } from '../../test/dataHost';
import { bootstrapApiSettings, installApiSettingsFocusSync } from './accountSettingsBootstrap';
import { installApiSettingsPush, pushCurrency, pushLanguage } from './accountSettingsSync';

let data: DataHost;
const SITE = 'https://127.0.0.1:8443';

beforeEach(async () => {
  data = installDataHost({ AUTH_TOKEN: 'tok-1' });
  useSettingsStore.setState({ ...DEFAULT_SETTINGS, authUrl: `${SITE}/api/auth` });
  await getDb();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  data.sqlite.close();
});

const meReads = () => data.requests.filter((r) => r.url === `${SITE}/api/me`).length;

describe('bootstrapApiSettings', () => {
  it('reads at most every 30 s on focus, forced reads always, and a network failure lets the next focus read at once', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    const remove = installApiSettingsFocusSync(() => {});
    const focus = async () => {
      window.dispatchEvent(new Event('focus'));
      // Let the read (token, request, apply) finish before the next event.
      await new Promise((r) => setTimeout(r, 50));
    };
    data.respond = () => {
      throw 'connection refused';
    };
    await focus();
    data.respond = () => answer(200, JSON.stringify({ preferredCurrency: 'GBP', preferredTheme: 'light' }));
    await focus();
    await focus();
    expect(meReads()).toBe(2);
    expect(useSettingsStore.getState()).toMatchObject({ currency: 'auto', theme: 'light' });
    await bootstrapApiSettings(true, () => {});
    expect(meReads()).toBe(3);
    vi.setSystemTime(Date.now() + 30_001);
    await focus();
    expect(meReads()).toBe(4);
    remove();
    await focus();
    expect(meReads()).toBe(4);
  });

  it('sends no read without a token', async () => {
    data.creds.entries.delete('AUTH_TOKEN');
    await bootstrapApiSettings(true, () => {});
    expect(meReads()).toBe(0);
  });
});

describe('pushes', () => {
  it.each([
    [() => pushLanguage('nb'), '/api/me/culture', '{"culture":"nb-NO"}'],
    [() => pushCurrency('auto'), '/api/me/currency', '{"currency":"AUTO"}'],
    [() => pushCurrency('nok'), '/api/me/currency', '{"currency":"NOK"}'],
  ])('%#: PUT %s %s', async (push, path, body) => {
    await push();
    expect(data.requests.map((r) => [r.method, r.url, r.body])).toEqual([['PUT', SITE + path, body]]);
  });
});

describe('installApiSettingsPush', () => {
  it('pushes a changed payment mode or proxy switch once, and nothing after removal', async () => {
    const remove = installApiSettingsPush();
    useSettingsStore.getState().setApiMode('own-key');
    useSettingsStore.getState().setUseProxy(false);
    useSettingsStore.getState().setLanguage('nb');
    await vi.waitFor(() => expect(data.requests).toHaveLength(2));
    expect(data.requests.map((r) => [r.url, r.body])).toEqual([
      [`${SITE}/api/me/api-settings`, '{"apiMode":"own-key"}'],
      [`${SITE}/api/me/api-settings`, '{"useProxy":false}'],
    ]);
    remove();
    useSettingsStore.getState().setApiMode('vanto-credits');
    await new Promise((r) => setTimeout(r, 50));
    expect(data.requests).toHaveLength(2);
  });
});
