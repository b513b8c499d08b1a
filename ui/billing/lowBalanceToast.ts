// A desktop notification each time the server's low-balance level rises.
import { useEffect } from 'react';
import { currentWindowLabel } from '../bridge/host';
import { t } from '../shared/i18n/i18n';
import { BALANCE_LEVEL_ORDER } from '../data/billing/billingSettings';
import { useSettingsStore } from '../data/settings/settingsStore';

const TEXT_KEYS: Record<string, [string, string]> = {
  warn: ['notifications.toastWarnTitle', 'notifications.toastWarnBody'],
  critical: ['notifications.toastCriticalTitle', 'notifications.toastCriticalBody'],
  empty: ['notifications.toastEmptyTitle', 'notifications.toastEmptyBody'],
};

export async function showLowBalanceNotification(title: string, body: string): Promise<void> {
  if (typeof Notification === 'undefined') {
    console.warn('[lowBalanceToast] Notification API not available');
    return;
  }
  let permission = Notification.permission;
  if (permission === 'default') {
    try {
      permission = await Notification.requestPermission();
    } catch {
      permission = Notification.permission;
    }
  }
  if (permission !== 'granted') {
    console.warn('[lowBalanceToast] notification permission:', permission);
    return;
  }
  try {
    new Notification(title, { body, icon: '/icon.png' });
  } catch (e) {
    console.warn('[lowBalanceToast] OS notification failed:', e);
  }
}

/** One step of the rule: what to show, and the level to remember. */
export function lowBalanceStep(
  level: string | null,
  lastToasted: string | null,
): { notify: string | null; remember: string | null } | null {
  if (level === null) return null;
  if (level === 'ok') return lastToasted !== null && lastToasted !== 'ok' ? { notify: null, remember: 'ok' } : null;
  const rank = BALANCE_LEVEL_ORDER[level];
  if (rank === undefined) return null;
  const lastRank = lastToasted === null ? -1 : (BALANCE_LEVEL_ORDER[lastToasted] ?? -1);
  return rank > lastRank ? { notify: level, remember: level } : null;
}

function isMainWindow(): boolean {
  try {
    return currentWindowLabel() === 'main';
  } catch {
    return false;
  }
}

// Both windows share the persisted last level; only the main window notifies,
// or one change would notify twice.
export function useLowBalanceToast(): void {
  const level = useSettingsStore((s) => s.lowBalanceLevel);
  const lastToasted = useSettingsStore((s) => s.lastToastedLowBalanceLevel);
  useEffect(() => {
    if (!isMainWindow()) return;
    const step = lowBalanceStep(level, lastToasted);
    if (!step) return;
    const keys = step.notify ? TEXT_KEYS[step.notify] : undefined;
    if (keys) void showLowBalanceNotification(t(keys[0]), t(keys[1]));
    useSettingsStore.getState().setLastToastedLowBalanceLevel(step.remember);
  }, [level, lastToasted]);
}
