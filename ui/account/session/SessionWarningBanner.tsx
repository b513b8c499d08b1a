import { useSettingsStore } from '../../data/settings/settingsStore';
import { useI18n } from '../../shared/i18n/i18n';
import { TriangleAlertIcon, XIcon } from '../icons';
import { useOpenLogoutConfirm } from './performLogout';

export function SessionWarningBanner() {
  const { t } = useI18n();
  const shown = useSettingsStore((s) => s.sessionWarning);
  const setSessionWarning = useSettingsStore((s) => s.setSessionWarning);
  // Signing in again means logging out first, through the confirmation.
  const openLogoutConfirm = useOpenLogoutConfirm();
  if (!shown) return null;
  return (
    <div role="alert" className="flex items-center gap-3 border-b border-vanto-warning/40 bg-vanto-warning/15 px-4 py-2 text-sm text-vanto-warning">
      <TriangleAlertIcon />
      <span className="flex-1">{t('sessionWarning.body')}</span>
      <button type="button" onClick={openLogoutConfirm} className="rounded border border-vanto-warning/50 px-2 py-0.5 font-semibold hover:bg-vanto-warning/20">
        {t('sessionWarning.signInAgain')}
      </button>
      <button
        type="button"
        title={t('sessionWarning.dismiss')}
        aria-label={t('sessionWarning.dismiss')}
        onClick={() => setSessionWarning(false)}
        className="rounded p-1 hover:bg-vanto-warning/20"
      >
        <XIcon />
      </button>
    </div>
  );
}
