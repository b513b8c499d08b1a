import { act, render, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../data/settings/settingsStore';
import { installFakeHost } from '../../test/fakeHost';
import { WINDOW_LANGUAGE_KEY, useLanguageHandoff } from './languageHandoff';

function Root() {
  useLanguageHandoff(useSettingsStore((s) => s.language));
  return null;
}

afterEach(() => {
  useSettingsStore.setState(DEFAULT_SETTINGS);
  localStorage.clear();
});

describe('language hand-off between windows', () => {
  it('main publishes its language on every change', async () => {
    installFakeHost('main');
    render(<Root />);
    await waitFor(() => expect(localStorage.getItem(WINDOW_LANGUAGE_KEY)).toBe('en'));
    act(() => useSettingsStore.getState().setLanguage('nb'));
    await waitFor(() => expect(localStorage.getItem(WINDOW_LANGUAGE_KEY)).toBe('nb'));
  });

  it('quick chat takes the published language at start and on a storage event, and ignores junk', async () => {
    localStorage.setItem(WINDOW_LANGUAGE_KEY, 'nb');
    installFakeHost('quickchat');
    render(<Root />);
    await waitFor(() => expect(useSettingsStore.getState().language).toBe('nb'));
    for (const [value, expected] of [['en', 'en'], ['de', 'en'], ['nb', 'nb']] as const) {
      localStorage.setItem(WINDOW_LANGUAGE_KEY, value);
      act(() => void window.dispatchEvent(new StorageEvent('storage', { key: WINDOW_LANGUAGE_KEY })));
      expect(useSettingsStore.getState().language).toBe(expected);
    }
    // Quick chat never writes: main owns the key.
    expect(localStorage.getItem(WINDOW_LANGUAGE_KEY)).toBe('nb');
  });
});
