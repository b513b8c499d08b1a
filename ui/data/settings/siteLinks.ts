// Addresses on the account site and how the page opens them in the system browser.
import { shellOpen } from '../../bridge/host';
import { DEFAULT_SITE_ORIGIN } from '../defaults';
import { useSettingsStore } from './settingsStore';

export const QUORLAN_PATHS = {
  billing: '/Customer/Billing',
  profile: '/Customer/Profile',
  register: '/register',
  enterprise: '/enterprise',
  dashboard: '/Customer/Dashboard',
  providerKeys: '/Customer/ProviderKeys',
  proxyKeys: '/Customer/ProxyKeys',
  agentRegister: '/agent/register',
  agentDashboard: '/agent/dashboard',
} as const;

/** Protocol and host (with its port) of an address, or the default site origin. */
export function originOf(authUrl: string): string {
  if (!authUrl) return DEFAULT_SITE_ORIGIN;
  try {
    const u = new URL(authUrl);
    return `${u.protocol}//${u.host}`;
  } catch {
    return DEFAULT_SITE_ORIGIN;
  }
}

/** The account site's origin, from the setting `authUrl`. */
export function siteOrigin(): string {
  return originOf(useSettingsStore.getState().authUrl);
}

export function isSafeUrlScheme(url: string): boolean {
  try {
    return ['https:', 'http:', 'mailto:'].includes(new URL(url).protocol);
  } catch {
    return false;
  }
}

const REGISTER_PATH = /(?:^|\/)(?:Account\/)?(?:Register|register)(?![A-Za-z0-9_])/;

/** Adds culture, theme and, on registration pages, app=TVK to addresses on the site's host. */
export function decorateSiteUrl(url: string): string {
  let u: URL;
  try {
    u = new URL(url);
  } catch {
    return url;
  }
  if (u.host !== new URL(siteOrigin()).host) return url;
  const { language, theme } = useSettingsStore.getState();
  u.searchParams.set('culture', language === 'nb' ? 'nb-NO' : 'en-US');
  u.searchParams.set('theme', theme);
  if (REGISTER_PATH.test(u.pathname)) u.searchParams.set('app', 'TVK');
  return u.toString();
}

/** Opens an address, or a path on the account site, in the system browser. */
export async function openExternal(urlOrPath: string): Promise<void> {
  const raw = /^[A-Za-z][A-Za-z0-9+.-]*:/.test(urlOrPath) ? urlOrPath : siteOrigin() + urlOrPath;
  if (!isSafeUrlScheme(raw)) {
    console.warn('[urls] refusing to open unsafe URL scheme:', raw.slice(0, 60));
    return;
  }
  const url = decorateSiteUrl(raw);
  try {
    await shellOpen(url);
  } catch {
    window.open(url, '_blank');
  }
}

/** Opens the site's logout page so the browser's session switches to the desktop user. */
export function openQuorlanUserLink(returnPath: string): Promise<void> {
  const query = new URLSearchParams({ ReturnUrl: returnPath });
  const email = useSettingsStore.getState().userEmail;
  if (email) query.set('tvkUser', email);
  return openExternal(`/Account/Logout?${query.toString()}`);
}
