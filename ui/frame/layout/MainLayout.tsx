// The frame around every signed-in page of window main.
import { Outlet, useLocation } from 'react-router';
import { SessionWarningBanner } from '../../account/session/SessionWarningBanner';
import { SessionLayer } from '../../account/session/SessionLayer';
import { BuyCreditsModal } from '../../billing/BuyCreditsModal';
import { RateLimitBanner } from '../../billing/RateLimitBanner';
import { SuspensionBanner } from '../../billing/SuspensionBanner';
import { resetUserStores } from '../session/userStores';
import { useBoundKeys } from './menuCommands';
import { MenuBar } from './MenuBar';
import { PageHelpDrawer } from '../../help/PageHelpDrawer';
import { useF1HelpToggle } from '../../help/pageHelpStore';
import { SidebarNav } from './SidebarNav';
import { StatusFooter } from './StatusFooter';
import { TitleBar } from './TitleBar';
import { UpdateBanner } from './update/UpdateBanner';

export function MainLayout() {
  const { pathname } = useLocation();
  useF1HelpToggle();
  useBoundKeys();
  return (
    <div className="flex h-screen flex-col overflow-hidden">
      <TitleBar />
      <UpdateBanner />
      <SessionWarningBanner />
      <SuspensionBanner />
      <RateLimitBanner />
      <div className="shrink-0 border-b border-vanto-light-border bg-vanto-light-surface dark:border-vanto-dark-border dark:bg-vanto-dark-surface">
        <MenuBar />
      </div>
      <div className="flex min-h-0 flex-1">
        {pathname !== '/chat' && <SidebarNav />}
        <div className="relative min-h-0 min-w-0 flex-1 overflow-auto">
          <Outlet />
        </div>
      </div>
      <StatusFooter />
      <BuyCreditsModal />
      <SessionLayer withLogoutButton={false} resetUserStores={resetUserStores} />
      <PageHelpDrawer />
    </div>
  );
}
