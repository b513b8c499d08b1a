// The root's effects besides the start-up sequence, one hook per concern.
import { useEffect, useRef, useState } from 'react';
import type { NavigateFunction } from 'react-router';
import { QUICKCHAT_OPEN_IN_MAIN, connect, currentWindowLabel, getInstallLocale, listen } from '../../bridge/host';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { startOutboxWorker } from '../../data/outbox/outbox';
import { installApiSettingsPush } from '../../data/sync/accountSettingsSync';
import { syncProviderKeysFromRO1 } from '../../data/settings/providerKeySync';
import { bootstrapDesignTokens, installDesignTokensFocusSync } from './designTokens';
import * as later from './laterServices';
import { cancelProfileRetries, runStartupSequence } from './startupSequence';

export function useThemeClass(theme: string): void {
  useEffect(() => {
    document.documentElement.classList.toggle('dark', theme === 'dark');
  }, [theme]);
}

export function useDocumentLanguage(language: string): void {
  useEffect(() => {
    document.documentElement.lang = language === 'nb' ? 'no' : 'en';
  }, [language]);
}

/** The first value seen while connected is only remembered; later changes are sent, also those made while offline. */
export function useSettingPush<T>(value: T, connected: boolean, push: (value: T) => Promise<void>): void {
  const seen = useRef(false);
  const last = useRef<T | undefined>(undefined);
  useEffect(() => {
    if (!connected) return;
    if (!seen.current) {
      seen.current = true;
      last.current = value;
      return;
    }
    if (Object.is(last.current, value)) return;
    last.current = value;
    push(value).catch(() => {});
  }, [value, connected, push]);
}

export function useInstallLocale(): void {
  useEffect(() => {
    if (useSettingsStore.getState().isConnectedToQuorlan) return;
    getInstallLocale().then(
      (locale) => {
        const s = useSettingsStore.getState();
        if ((locale !== 'nb' && locale !== 'en') || s.isConnectedToQuorlan) return;
        s.setLanguage(locale);
        if (s.currency === 'auto') s.setCurrency(locale === 'nb' ? 'nok' : 'usd');
      },
      () => {},
    );
  }, []);
}

/** Starts the page's services and runs the start-up sequence; true once it has ended. */
export function useStartup(): boolean {
  const [ready, setReady] = useState(false);
  useEffect(() => {
    let mounted = true;
    later
      .loadModels()
      .then(() => later.loadPreferences())
      .then(() => later.loadAllowedModels())
      .catch((e) => console.error('[App] modelStore bootstrap failed:', e));
    try {
      startOutboxWorker();
    } catch (e) {
      console.error('[App] outbox worker failed to start:', e);
    }
    void runStartupSequence().finally(() => {
      if (mounted) setReady(true);
    });
    const removeApiSettingsSync = later.installApiSettingsFocusSync();
    const removeApiSettingsPush = installApiSettingsPush();
    void bootstrapDesignTokens();
    const removeDesignTokensSync = installDesignTokensFocusSync();
    later.startCatalogVersionPolling();
    return () => {
      mounted = false;
      cancelProfileRetries();
      later.stopSilentRenewTimer();
      later.stopCatalogVersionPolling();
      removeApiSettingsSync();
      removeApiSettingsPush();
      removeDesignTokensSync();
    };
  }, []);
  return ready;
}

export function useQuickChatHandoff(navigate: NavigateFunction): void {
  // The listener stays for the life of the root; navigation goes through the newest function.
  const navigateRef = useRef(navigate);
  navigateRef.current = navigate;
  useEffect(() => {
    let gone = false;
    let stop: (() => void) | null = null;
    (async () => {
      try {
        await connect();
        if (currentWindowLabel() !== 'main') return;
        const unlisten = await listen<{ convId?: unknown } | null>(QUICKCHAT_OPEN_IN_MAIN, (e) => {
          const convId = e.payload?.convId;
          // The quick-chat window wrote the conversation to the database;
          // the list is read again so the sidebar shows it.
          const reload = later.loadFromDb().catch(() => {});
          if (typeof convId === 'string' && convId) {
            reload
              .then(() => later.setActiveConversation(convId, false))
              .catch(() => {})
              .finally(() => navigateRef.current('/chat'));
          } else {
            navigateRef.current('/chat');
          }
        });
        if (gone) unlisten();
        else stop = unlisten;
      } catch (e) {
        console.error('[App] quickchat event listener failed:', e);
      }
    })();
    return () => {
      gone = true;
      stop?.();
    };
  }, []);
}

export function useOnConnect(connected: boolean): void {
  useEffect(() => {
    if (!connected) return;
    later.loadFromDb().catch(() => {});
    later
      .pullDelta()
      .then((changed) => (changed ? later.loadFromDb() : undefined))
      .catch((e) => console.error('[App] aiSync.pullDelta failed:', e));
    later.loadDocuments().catch((e) => console.error('[App] knowledgeStore load failed:', e));
    syncProviderKeysFromRO1().catch(() => {});
  }, [connected]);
}
