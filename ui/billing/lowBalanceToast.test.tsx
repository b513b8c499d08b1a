import { renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { connect } from '../bridge/host';
import { installFakeHost } from '../test/fakeHost';
import { DEFAULT_SETTINGS, useSettingsStore } from '../data/settings/settingsStore';
import { lowBalanceStep, showLowBalanceNotification, useLowBalanceToast } from './lowBalanceToast';

describe('lowBalanceStep', () => {
  it.each([
    [null, null, null],
    ['warn', null, { notify: 'warn', remember: 'warn' }],
    ['warn', 'warn', null],
    ['critical', 'warn', { notify: 'critical', remember: 'critical' }],
    ['empty', 'critical', { notify: 'empty', remember: 'empty' }],
    ['warn', 'critical', null],
    ['ok', 'critical', { notify: null, remember: 'ok' }],
    ['ok', 'ok', null],
    ['ok', null, null],
    ['warn', 'ok', { notify: 'warn', remember: 'warn' }],
    ['low', null, null],
  ])('level %s after %s', (level, last, step) => {
    expect(lowBalanceStep(level, last)).toEqual(step);
  });
});

class FakeNotification {
  static permission: NotificationPermission = 'default';
  static answer: NotificationPermission = 'granted';
  static shown: { title: string; body?: string; icon?: string }[] = [];
  static requestPermission = vi.fn(async () => (FakeNotification.permission = FakeNotification.answer));
  constructor(title: string, options: NotificationOptions) {
    FakeNotification.shown.push({ title, body: options.body, icon: options.icon });
  }
}

beforeEach(() => {
  FakeNotification.permission = 'default';
  FakeNotification.answer = 'granted';
  FakeNotification.shown = [];
  FakeNotification.requestPermission.mockClear();
  vi.stubGlobal('Notification', FakeNotification);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  useSettingsStore.setState(DEFAULT_SETTINGS);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('showLowBalanceNotification', () => {
  it('asks once, then shows with the icon', async () => {
    await showLowBalanceNotification('T', 'B');
    await showLowBalanceNotification('T2', 'B2');
    expect(FakeNotification.requestPermission).toHaveBeenCalledTimes(1);
    expect(FakeNotification.shown).toEqual([{ title: 'T', body: 'B', icon: '/icon.png' }, { title: 'T2', body: 'B2', icon: '/icon.png' }]);
  });

  it('shows nothing when denied', async () => {
    FakeNotification.answer = 'denied';
    await showLowBalanceNotification('T', 'B');
    expect(FakeNotification.shown).toEqual([]);
    expect(console.warn).toHaveBeenCalledWith('[lowBalanceToast] notification permission:', 'denied');
  });
});

describe('useLowBalanceToast', () => {
  it.each([
    ['main', [{ title: 'Quorlan: low balance', body: 'Your AI credits are running low. Buy more to avoid interruption.', icon: '/icon.png' }], 'warn'],
    ['quickchat', [], null],
  ])('in the %s window', async (label, shown, remembered) => {
    installFakeHost(label);
    await connect();
    useSettingsStore.setState({ lowBalanceLevel: 'warn' });
    renderHook(() => useLowBalanceToast());
    await waitFor(() => expect(FakeNotification.shown).toEqual(shown));
    expect(useSettingsStore.getState().lastToastedLowBalanceLevel).toBe(remembered);
  });

  it('remembers a denied level so it is not tried again', async () => {
    installFakeHost('main');
    await connect();
    FakeNotification.permission = 'denied';
    useSettingsStore.setState({ lowBalanceLevel: 'critical' });
    renderHook(() => useLowBalanceToast());
    expect(useSettingsStore.getState().lastToastedLowBalanceLevel).toBe('critical');
    expect(FakeNotification.shown).toEqual([]);
  });
});
