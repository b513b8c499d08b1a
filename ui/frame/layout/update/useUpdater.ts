// Finds newer releases, has the host stage them in the background and
// restarts into a staged one on the user's word.
import { useCallback, useEffect, useRef, useState } from 'react';
import { appVersion, applyPendingUpdateNow, downloadUpdate, exitProcess } from '../../../bridge/host';
import { useSettingsStore } from '../../../data/settings/settingsStore';
import { fetchLatestVersion, isNewerVersion, type LatestVersionInfo } from './latestVersion';

export const UPDATE_CHECK_INTERVAL_MS = 1_800_000;

export type DownloadPhase = 'idle' | 'downloading' | 'ready' | 'error';

export interface Updater {
  currentVersion: string;
  latestInfo: LatestVersionInfo | null;
  showBanner: boolean;
  dismissSession: () => void;
  skipVersion: () => void;
  downloadPhase: DownloadPhase;
  applyNow: () => Promise<void>;
}

export function useUpdater(): Updater {
  const [currentVersion, setCurrentVersion] = useState('');
  const [latestInfo, setLatestInfo] = useState<LatestVersionInfo | null>(null);
  const [dismissed, setDismissed] = useState(false);
  const [downloadPhase, setDownloadPhase] = useState<DownloadPhase>('idle');
  const startedVersion = useRef<string | null>(null);
  const phase = useRef<DownloadPhase>('idle');
  const skipped = useSettingsStore((s) => s.skippedUpdateVersion);
  const setSkippedUpdateVersion = useSettingsStore((s) => s.setSkippedUpdateVersion);

  const setPhase = useCallback((next: DownloadPhase) => {
    phase.current = next;
    setDownloadPhase(next);
  }, []);

  useEffect(() => {
    let live = true;
    appVersion().then(
      (v) => live && setCurrentVersion(v),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (!currentVersion) return;
    let live = true;

    const startDownload = (info: LatestVersionInfo) => {
      if (!info.sha256 || info.version === startedVersion.current) return;
      startedVersion.current = info.version;
      setPhase('downloading');
      downloadUpdate(info.downloadUrl, info.sha256, info.version).then(
        () => live && setPhase('ready'),
        (e) => {
          console.error('[updater] background download failed:', e);
          startedVersion.current = null;
          if (live) setPhase('error');
        },
      );
    };

    const check = async () => {
      const info = await fetchLatestVersion();
      if (!live || !info) return;
      if (isNewerVersion(currentVersion, info.version)) {
        setLatestInfo(info);
        startDownload(info);
      } else {
        setLatestInfo(null);
      }
    };

    void check();
    const onFocus = () => void check();
    window.addEventListener('focus', onFocus);
    const timer = setInterval(onFocus, UPDATE_CHECK_INTERVAL_MS);
    return () => {
      live = false;
      window.removeEventListener('focus', onFocus);
      clearInterval(timer);
    };
  }, [currentVersion, setPhase]);

  const applyNow = useCallback(async () => {
    if (phase.current !== 'ready') return;
    try {
      await applyPendingUpdateNow();
      await exitProcess(0);
    } catch (e) {
      console.error('[updater] apply-now failed:', e);
      setPhase('error');
    }
  }, [setPhase]);

  const dismissSession = useCallback(() => setDismissed(true), []);
  const skipVersion = useCallback(() => {
    if (!latestInfo) return;
    setSkippedUpdateVersion(latestInfo.version);
    setDismissed(true);
  }, [latestInfo, setSkippedUpdateVersion]);

  return {
    currentVersion,
    latestInfo,
    showBanner: latestInfo !== null && !dismissed && skipped !== latestInfo.version,
    dismissSession,
    skipVersion,
    downloadPhase,
    applyNow,
  };
}
