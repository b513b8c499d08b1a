import { useEffect } from 'react';
import { useNavigate } from 'react-router';
import { useSettingsStore } from '../data/settings/settingsStore';
import { ConnectivityBanner } from './components/ConnectivityBanner';
import { LoadingScreen } from '../shared/components/LoadingScreen';
import { AppRoutes, loadFrameRoutes } from './routes/AppRoutes';
import {
  useDocumentLanguage,
  useInstallLocale,
  useOnConnect,
  useQuickChatHandoff,
  useSettingPush,
  useStartup,
  useThemeClass,
} from './startup/appEffects';
import { useLanguageHandoff } from './startup/languageHandoff';
import { pushCurrency, pushLanguage, pushTheme, useLowBalanceToast } from './startup/laterServices';

// Effects run in the order they are declared here; that order is the start-up order.
export function App() {
  const theme = useSettingsStore((s) => s.theme);
  const language = useSettingsStore((s) => s.language);
  const currency = useSettingsStore((s) => s.currency);
  const connected = useSettingsStore((s) => s.isConnectedToQuorlan);
  const navigate = useNavigate();

  useThemeClass(theme);
  useLowBalanceToast();
  useSettingPush(theme, connected, pushTheme);
  useSettingPush(language, connected, pushLanguage);
  useSettingPush(currency, connected, pushCurrency);
  useInstallLocale();
  useDocumentLanguage(language);
  useLanguageHandoff(language);
  const ready = useStartup();
  useQuickChatHandoff(navigate);
  useOnConnect(connected);
  // Signed in, the first page is one of the frame's: its code loads while start-up runs.
  useEffect(() => {
    if (connected) loadFrameRoutes().catch(() => {});
  }, [connected]);

  if (!ready) return <LoadingScreen />;
  return (
    <div className="min-h-screen bg-vanto-light-bg text-vanto-light-text dark:bg-vanto-dark-bg dark:text-vanto-dark-text">
      <ConnectivityBanner />
      <AppRoutes />
    </div>
  );
}
