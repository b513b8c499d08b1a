// Remote design tokens: the maker's service may recolour the palette
// without a release. One cache per window, never persisted.
import { sendHttpRequest } from '../../bridge/host';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { originOf } from '../../data/settings/siteLinks';
import { moduleState } from '../../shared/state/moduleState';

export interface DesignTokenCache {
  tokens: Record<string, unknown>;
  etag: string | null;
  fetchedAtMs: number;
}

export const DESIGN_TOKENS_TTL_MS = 900_000;
export const DESIGN_TOKENS_FOCUS_GAP_MS = 300_000;
const TOKEN_NAME = /^vanto(-[a-z0-9]+){1,3}$/;
const TOKENS_PATH = '/api/design-tokens?app=tvk';

const state = moduleState('designTokens', () => ({ cache: null as DesignTokenCache | null, lastFocusCheckMs: 0 }));

export function designTokensUrl(authUrl: string): string {
  return `${originOf(authUrl)}${TOKENS_PATH}`;
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** One fetch; answers the cache to keep (new, confirmed or as it was). */
export async function fetchDesignTokens(current: DesignTokenCache | null): Promise<DesignTokenCache | null> {
  const headers: Record<string, string> = { Accept: 'application/json' };
  if (current?.etag) headers['If-None-Match'] = current.etag;
  let reply;
  try {
    reply = await sendHttpRequest({
      url: designTokensUrl(useSettingsStore.getState().authUrl),
      method: 'GET',
      headers,
      body: null,
    });
  } catch (e) {
    console.warn('[designTokens] fetch error:', e);
    return current;
  }
  if (reply.status === 304 && current) return { ...current, fetchedAtMs: Date.now() };
  if (reply.status === 404) return current;
  if (reply.status !== 200) {
    console.warn(`[designTokens] /api/design-tokens returned ${reply.status}`);
    return current;
  }
  try {
    const body: unknown = JSON.parse(reply.body);
    const record = isRecord(body) && isRecord(body.tokens) ? body.tokens : body;
    if (!isRecord(record)) throw new Error('token record is not an object');
    const etag = reply.headers.etag ?? reply.headers.ETag ?? null;
    return { tokens: record, etag, fetchedAtMs: Date.now() };
  } catch (e) {
    console.warn('[designTokens] parse error:', e);
    return current;
  }
}

/** Sets the palette properties a record names; tokens are only ever set, never removed. */
export function applyDesignTokens(tokens: Record<string, unknown>): void {
  const style = document.documentElement.style;
  for (const [name, value] of Object.entries(tokens)) {
    if (typeof value !== 'string' || value === '' || !TOKEN_NAME.test(name)) continue;
    style.setProperty(`--color-${name}`, value);
  }
}

export async function bootstrapDesignTokens(): Promise<void> {
  const next = await fetchDesignTokens(state.getState().cache);
  if (!next) return;
  state.setState({ cache: next });
  applyDesignTokens(next.tokens);
}

export function installDesignTokensFocusSync(): () => void {
  const onFocus = () => {
    const now = Date.now();
    if (now - state.getState().lastFocusCheckMs < DESIGN_TOKENS_FOCUS_GAP_MS) return;
    state.setState({ lastFocusCheckMs: now });
    const { cache } = state.getState();
    if (cache && now - cache.fetchedAtMs < DESIGN_TOKENS_TTL_MS) return;
    void bootstrapDesignTokens();
  };
  window.addEventListener('focus', onFocus);
  return () => window.removeEventListener('focus', onFocus);
}
