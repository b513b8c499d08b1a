// Figures from the account site that the chat page shows: loaded when shown,
// on the user's refresh cadence, and shortly after the conversation grows.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useSettingsStore } from '../../../data/settings/settingsStore';
import { useManualRefresh, useRefreshCadence } from '../../../shared/display/refreshCadence';
import { useChatStore } from '../../stores/chatStore';

/** After a message, the service needs a moment to count it. */
export const AFTER_MESSAGES_MS = 1_200;

/**
 * The last figures loaded; a failed load keeps the ones shown. The account
 * loaders answer a failed request with empty figures, so `hasData` tells an
 * answer worth replacing shown figures with.
 */
export function useAccountFigures<T>(
  load: () => Promise<T>,
  options: { manualRefresh?: boolean; hasData?: (figures: T) => boolean } = {},
): T | null {
  const [figures, setFigures] = useState<T | null>(null);
  const cadence = useSettingsStore((s) => s.syncFrequency);
  // Counted once the whole conversation is in, so opening one reloads the figures once.
  const messageCount = useChatStore((s) => (s.olderHistory !== null ? 0 : s.messages.length));
  const live = useRef(true);
  const latestLoad = useRef(load);
  latestLoad.current = load;
  const hasData = useRef(options.hasData);
  hasData.current = options.hasData;

  const reload = useCallback(() => {
    latestLoad.current().then(
      (value) => {
        if (!live.current) return;
        setFigures((shown) => (shown !== null && hasData.current && !hasData.current(value) && hasData.current(shown) ? shown : value));
      },
      () => undefined,
    );
  }, []);

  useEffect(() => {
    live.current = true;
    reload();
    return () => {
      live.current = false;
    };
  }, [reload]);

  useRefreshCadence(cadence, reload);
  useManualRefresh(options.manualRefresh ? reload : noop);

  useEffect(() => {
    if (messageCount === 0) return;
    const timer = setTimeout(reload, AFTER_MESSAGES_MS);
    return () => clearTimeout(timer);
  }, [messageCount, reload]);

  return figures;
}

const noop = () => undefined;
