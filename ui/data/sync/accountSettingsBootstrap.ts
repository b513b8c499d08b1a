// The account record read from "api/me" at start and on window focus, at most
// every 30 seconds, and applied to the settings store. The caller says what
// a changed payment mode sets off (the model lists depend on it).
import { getAccessToken } from '../auth/accessToken';
import { sendHttpRequest } from '../../bridge/host';
import { useSettingsStore } from '../settings/settingsStore';
import { siteOrigin } from '../settings/siteLinks';
import { moduleState } from '../../shared/state/moduleState';
import { applyAccountRecord } from './accountRecord';

const THROTTLE_MS = 30_000;

/** Per window: when the last read was answered; a failed call leaves it. */
const state = moduleState('apiSettingsSync', () => ({ lastReadAt: 0 }));

export async function bootstrapApiSettings(force: boolean, onApiModeChanged: () => void): Promise<void> {
  if (!force && Date.now() - state.getState().lastReadAt < THROTTLE_MS) return;
  const token = await getAccessToken();
  if (!token) return;
  let answer;
  try {
    answer = await sendHttpRequest({
      url: `${siteOrigin()}/api/me`,
      method: 'GET',
      headers: { Authorization: `Bearer ${token}`, Accept: 'application/json' },
      body: null,
    });
  } catch (e) {
    console.warn('[apiSettingsSync] /api/me network error:', e);
    return;
  }
  state.setState({ lastReadAt: Date.now() });
  if (answer.status !== 200) {
    console.warn(`[apiSettingsSync] /api/me returned ${answer.status}`);
    return;
  }
  let record: unknown;
  try {
    record = JSON.parse(answer.body);
  } catch {
    return;
  }
  if (typeof record !== 'object' || record === null || Array.isArray(record)) return;
  applyAccountRecord(record as Record<string, unknown>, useSettingsStore, onApiModeChanged);
}

/** Reads again (not forced) on every focus of the window; returns the remover. */
export function installApiSettingsFocusSync(onApiModeChanged: () => void): () => void {
  const onFocus = () => void bootstrapApiSettings(false, onApiModeChanged);
  window.addEventListener('focus', onFocus);
  return () => window.removeEventListener('focus', onFocus);
}
