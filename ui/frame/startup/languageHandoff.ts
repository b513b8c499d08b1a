// The interface language is kept in memory only ("tvk-settings" never holds
// it), so main hands it to the quick-chat window through a local-storage key
// of its own; the windows share local storage and its storage events.
import { useEffect, useState } from 'react';
import { connect, currentWindowLabel } from '../../bridge/host';
import { useSettingsStore, type Language } from '../../data/settings/settingsStore';

export const WINDOW_LANGUAGE_KEY = 'tvk-window-language';

function useWindowLabel(): string | null {
  const [label, setLabel] = useState<string | null>(null);
  useEffect(() => {
    connect().then(
      () => setLabel(currentWindowLabel()),
      () => {},
    );
  }, []);
  return label;
}

function applyHandedLanguage(): void {
  let language: string | null = null;
  try {
    language = localStorage.getItem(WINDOW_LANGUAGE_KEY);
  } catch {
    return;
  }
  const s = useSettingsStore.getState();
  if ((language === 'en' || language === 'nb') && language !== s.language) s.setLanguage(language);
}

export function useLanguageHandoff(language: Language): void {
  const label = useWindowLabel();
  useEffect(() => {
    if (label !== 'main') return;
    try {
      localStorage.setItem(WINDOW_LANGUAGE_KEY, language);
    } catch {
      // Without local storage the quick-chat window keeps its own language.
    }
  }, [label, language]);
  useEffect(() => {
    if (label !== 'quickchat') return;
    applyHandedLanguage();
    const onStorage = (e: StorageEvent) => {
      if (e.key === null || e.key === WINDOW_LANGUAGE_KEY) applyHandedLanguage();
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, [label]);
}
