// Background renewal of the tokens shortly before the access token expires.
import { useSettingsStore } from '../settings/settingsStore';
import { readExpiresAt, refreshTokens } from './tokens';

const TICK_MS = 60_000;
const RENEW_LEAD_MS = 120_000;
const GIVE_UP_AFTER = 5;

let timer: ReturnType<typeof setInterval> | null = null;
let failures = 0;

export function startSilentRenewTimer(): void {
  if (timer !== null) return;
  failures = 0;
  timer = setInterval(() => void tick(), TICK_MS);
}

export function stopSilentRenewTimer(): void {
  if (timer === null) return;
  clearInterval(timer);
  timer = null;
}

async function tick(): Promise<void> {
  const expiresAt = readExpiresAt();
  if (expiresAt === null || Number.isNaN(expiresAt)) return;
  // After failures, back off: half the ticks after one, one in 32 after five.
  if (failures > 0 && Math.random() < 1 - 1 / 2 ** Math.min(failures, 5)) return;
  if (Date.now() < expiresAt - RENEW_LEAD_MS) return;
  try {
    await refreshTokens();
    console.debug('[auth] silent renew OK');
    failures = 0;
  } catch (e) {
    failures += 1;
    console.warn(`[auth] silent renew failed (attempt ${failures}):`, e);
    if (failures >= GIVE_UP_AFTER) {
      console.warn('[auth] silent renew giving up — user must re-authenticate');
      stopSilentRenewTimer();
      try {
        useSettingsStore.getState().setSessionWarning(true);
      } catch (err) {
        console.error('[auth] setting sessionWarning failed:', err);
      }
    }
  }
}
