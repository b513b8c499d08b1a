import { useEffect, useRef, useState } from 'react';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { useI18n } from '../../shared/i18n/i18n';
import { probeConnectivity } from './connectivity';

export type ConnectivityStatus = 'online' | 'offline' | 'checking';

export const RECONNECTED_NOTICE_MS = 4_000;
export const PROBE_INTERVAL_MS = 30_000;

function SignalIcon({ off }: { off: boolean }) {
  return (
    <svg aria-hidden="true" viewBox="0 0 24 24" className="h-5 w-5 shrink-0" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round">
      <path d="M12 20h.01" />
      <path d="M8.5 16.5a5 5 0 0 1 7 0" />
      <path d="M5 12.9a10 10 0 0 1 14 0" />
      {off && <path d="M2 2l20 20" />}
    </svg>
  );
}

export function ConnectivityBanner() {
  const { t } = useI18n();
  const authUrl = useSettingsStore((s) => s.authUrl);
  const [status, setStatus] = useState<ConnectivityStatus>(() => (navigator.onLine ? 'online' : 'offline'));
  const [reconnected, setReconnected] = useState(false);
  const statusRef = useRef(status);
  const lastReported = useRef(status);
  const reconnectedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(reconnectedTimer.current), []);

  useEffect(() => {
    let active = true;
    const show = (next: ConnectivityStatus) => {
      statusRef.current = next;
      setStatus(next);
    };
    const report = (next: 'online' | 'offline') => {
      if (!active) return;
      const previous = lastReported.current;
      lastReported.current = next;
      show(next);
      useSettingsStore.getState().setRo1Reachable(next === 'online');
      if (previous === 'offline' && next === 'online') {
        clearTimeout(reconnectedTimer.current);
        setReconnected(true);
        reconnectedTimer.current = setTimeout(() => setReconnected(false), RECONNECTED_NOTICE_MS);
      }
    };
    const check = async () => {
      if (!navigator.onLine) return report('offline');
      if (statusRef.current !== 'online') show('checking');
      report((await probeConnectivity(authUrl)) ? 'online' : 'offline');
    };
    const onOffline = () => report('offline');
    const onCheck = () => void check();

    void check();
    window.addEventListener('online', onCheck);
    window.addEventListener('offline', onOffline);
    window.addEventListener('focus', onCheck);
    const interval = setInterval(onCheck, PROBE_INTERVAL_MS);
    return () => {
      active = false;
      window.removeEventListener('online', onCheck);
      window.removeEventListener('offline', onOffline);
      window.removeEventListener('focus', onCheck);
      clearInterval(interval);
    };
  }, [authUrl]);

  if (status !== 'offline' && !reconnected) return null;
  const offline = status === 'offline';
  return (
    <div className="pointer-events-none fixed inset-x-0 top-3 z-50 flex justify-center">
      <div
        role="status"
        className={`pointer-events-auto flex items-start gap-3 rounded-lg border px-4 py-2 text-sm shadow-lg ${
          offline
            ? 'border-vanto-warning/40 bg-vanto-warning/15 text-vanto-warning'
            : 'border-vanto-success/40 bg-vanto-success/15 text-vanto-success'
        }`}
      >
        <SignalIcon off={offline} />
        <div>
          <p className="font-semibold">{t(offline ? 'offline.bannerTitle' : 'offline.reconnectedTitle')}</p>
          <p className="opacity-90">{t(offline ? 'offline.bannerSubtitle' : 'offline.reconnectedSubtitle')}</p>
        </div>
      </div>
    </div>
  );
}
