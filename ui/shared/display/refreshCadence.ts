// How views that show account figures reload: on focus and on a timer
// (useRefreshCadence), and on the page's manual-refresh broadcast.
import { useEffect, useRef } from 'react';

export const HOUR_MS = 3_600_000;
export const DAY_MS = 86_400_000;
export const MANUAL_REFRESH_EVENT = 'tvk:manual-refresh';

function focusThreshold(cadence: string): number {
  if (cadence === 'live') return 0;
  if (cadence === 'hourly') return HOUR_MS;
  return DAY_MS;
}

export function useRefreshCadence(cadence: string, callback: () => void): void {
  const latest = useRef(callback);
  latest.current = callback;

  useEffect(() => {
    if (cadence === 'manual') return;
    // Mounting (or a change of cadence) counts as a run.
    let lastRun = Date.now();
    const threshold = focusThreshold(cadence);
    const onFocus = () => {
      if (Date.now() - lastRun < threshold) return;
      lastRun = Date.now();
      latest.current();
    };
    window.addEventListener('focus', onFocus);
    const period = cadence === 'hourly' ? HOUR_MS : cadence === 'daily' ? DAY_MS : null;
    // Timer runs leave lastRun alone, so a focus just after one may reload again.
    const timer = period === null ? null : setInterval(() => latest.current(), period);
    return () => {
      window.removeEventListener('focus', onFocus);
      if (timer !== null) clearInterval(timer);
    };
  }, [cadence]);
}

export function useManualRefresh(callback: () => void): void {
  useEffect(() => {
    const onRefresh = () => callback();
    window.addEventListener(MANUAL_REFRESH_EVENT, onRefresh);
    return () => window.removeEventListener(MANUAL_REFRESH_EVENT, onRefresh);
  }, [callback]);
}

export function triggerManualRefresh(): void {
  window.dispatchEvent(new Event(MANUAL_REFRESH_EVENT));
}
