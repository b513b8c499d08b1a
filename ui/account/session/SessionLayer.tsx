// The session pieces above the page, for the frame's layout to mount: until
// the title bar and sidebar exist, it also carries the one control that
// opens the logout confirmation.
import { useI18n } from '../../shared/i18n/i18n';
import { LogOutIcon } from '../icons';
import { LogoutConfirmDialog } from './LogoutConfirmDialog';
import { useOpenLogoutConfirm } from './performLogout';
import { WelcomeBackToast } from './WelcomeBackToast';

export function LogoutButton() {
  const { t } = useI18n();
  const openLogoutConfirm = useOpenLogoutConfirm();
  return (
    <button
      type="button"
      onClick={openLogoutConfirm}
      className="fixed top-2 right-3 z-40 flex items-center gap-2 rounded-lg border border-vanto-light-border bg-vanto-light-bg px-3 py-1.5 text-sm hover:border-vanto-danger hover:text-vanto-danger dark:border-vanto-dark-border dark:bg-vanto-dark-surface"
    >
      <LogOutIcon />
      {t('nav.logout')}
    </button>
  );
}

export function SessionLayer({
  resetUserStores,
  withLogoutButton = true,
}: {
  resetUserStores: () => void;
  withLogoutButton?: boolean;
}) {
  return (
    <>
      {withLogoutButton && <LogoutButton />}
      <LogoutConfirmDialog resetUserStores={resetUserStores} />
      <WelcomeBackToast />
    </>
  );
}
