// Local changes of the account's settings pushed to the maker's service:
// sent at once, or queued when the service cannot take them now. A newer
// push of the same kind replaces a queued older one.
import { getAccessToken } from '../auth/accessToken';
import { sendOrEnqueue } from '../outbox/outbox';
import { useSettingsStore, type Currency, type Language, type Theme } from '../settings/settingsStore';
import { languageToCulture } from './accountRecord';

async function push(endpoint: string, body: unknown, kind: string): Promise<void> {
  if (!(await getAccessToken())) return;
  await sendOrEnqueue({ endpoint, method: 'PUT', body, kind, dedupeKey: kind });
}

export function pushApiSettings(body: { apiMode?: string; useProxy?: boolean }): Promise<void> {
  return push('/api/me/api-settings', body, 'api-settings');
}

export function pushTheme(theme: Theme): Promise<void> {
  return push('/api/me/theme', { theme }, 'theme');
}

export function pushLanguage(language: Language): Promise<void> {
  return push('/api/me/culture', { culture: languageToCulture(language) }, 'language');
}

export function pushCurrency(currency: Currency): Promise<void> {
  return push('/api/me/currency', { currency: currency.toUpperCase() }, 'currency');
}

/** Pushes the payment mode and the proxy switch whenever the store's value changes; returns the remover. */
export function installApiSettingsPush(): () => void {
  return useSettingsStore.subscribe((s, prev) => {
    if (s.apiMode !== prev.apiMode) pushApiSettings({ apiMode: s.apiMode }).catch(() => {});
    if (s.useProxy !== prev.useProxy) pushApiSettings({ useProxy: s.useProxy }).catch(() => {});
  });
}
