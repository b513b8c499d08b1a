// The preferences that decide how text and money are shown. The settings
// store owns them and writes every change here, so the dictionary and the
// formatters can sit below the data layer. Nothing else writes this store.
import { create } from 'zustand';

export type Language = 'en' | 'nb';
export type Currency = 'auto' | 'usd' | 'nok' | 'sek' | 'dkk' | 'eur';

/** The local-storage record of the settings. */
export const SETTINGS_STORAGE_KEY = 'tvk-settings';

export interface DisplayPrefs {
  language: Language;
  currency: Currency;
  usdRates: Record<string, number>;
}

export const useDisplayPrefs = create<DisplayPrefs>()(() => ({
  language: 'en',
  currency: 'auto',
  usdRates: {},
}));
