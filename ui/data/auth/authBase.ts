// The sign-in client's fixed values and the account site's base address.
import { originOf } from '../settings/siteLinks';
import { useSettingsStore } from '../settings/settingsStore';

export const CLIENT_ID = 'tvk-desktop';
export const REDIRECT_URI = 'http://127.0.0.1:19847/callback';
export const SCOPE = 'openid profile email roles customer_info offline_access';

/** Protocol, host and "/" of the setting `authUrl`, or of the maker's site when it is unusable. */
export function authBase(): string {
  return `${originOf(useSettingsStore.getState().authUrl)}/`;
}

/** Host (with port) of `authBase`. */
export function authHost(): string {
  return new URL(authBase()).host;
}
