// The navigation column left of every frame page but the chat.
import type { ComponentType } from 'react';
import { Link, useLocation } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import { useI18n } from '../../shared/i18n/i18n';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { openQuorlanUserLink, QUORLAN_PATHS } from '../../data/settings/siteLinks';
import { useOpenLogoutConfirm } from '../../account/session/performLogout';
import { useBillingSettings } from '../../data/billing/billingSettings';
import {
  AwardIcon,
  BookIcon,
  CardIcon,
  ChartIcon,
  ChatIcon,
  ChevronDownIcon,
  ChevronsUpDownIcon,
  CoinsIcon,
  DashboardIcon,
  FileTextIcon,
  FlaskIcon,
  KeyIcon,
  LeafIcon,
  ListIcon,
  LogOutIcon,
  PaletteIcon,
  PanelLeftIcon,
  PlugIcon,
} from './icons';
import { agentEntry } from './menuTable';
import { OutboxIndicator } from './OutboxIndicator';

type Match = 'exact' | 'prefix' | 'settingsTab';

export interface NavItem {
  labelKey: string;
  icon: ComponentType<{ className?: string }>;
  /** A page of this window; absent for the advisor dashboard on the account site. */
  route?: string;
  match: Match;
}

export const SIDEBAR_GROUPS = ['tools', 'economy', 'reportsLogs'] as const;
export type SidebarGroup = (typeof SIDEBAR_GROUPS)[number];

const GROUP_LABELS: Record<SidebarGroup, string> = {
  tools: 'nav.groupTools',
  economy: 'nav.groupEconomy',
  reportsLogs: 'nav.groupReportsLogs',
};

export function sidebarGroups(ctx: { customerType: string | null; isAgent: boolean; agentApplicationStatus: string }): Record<SidebarGroup, NavItem[]> {
  const agent = agentEntry(ctx);
  const agentItem: NavItem =
    'route' in agent
      ? { labelKey: agent.labelKey, icon: AwardIcon, route: agent.route, match: 'settingsTab' }
      : { labelKey: agent.labelKey, icon: AwardIcon, match: 'exact' };
  return {
    tools: [
      { labelKey: 'nav.chat', icon: ChatIcon, route: '/chat', match: 'exact' },
      { labelKey: 'nav.lab', icon: FlaskIcon, route: '/lab', match: 'exact' },
      { labelKey: 'knowledge.title', icon: BookIcon, route: '/knowledge', match: 'exact' },
    ],
    economy: [
      { labelKey: 'nav.analytics', icon: ChartIcon, route: '/analytics', match: 'exact' },
      { labelKey: 'nav.creditBalance', icon: CoinsIcon, route: '/credit-balance', match: 'exact' },
      { labelKey: 'menu.settingsBilling', icon: CardIcon, route: '/settings?tab=billing', match: 'settingsTab' },
      ...(ctx.customerType === 'api'
        ? [{ labelKey: 'myApiKeys.title', icon: KeyIcon, route: '/my-api-keys', match: 'exact' } as NavItem]
        : []),
      { labelKey: 'menu.settingsProviders', icon: PlugIcon, route: '/settings/providers', match: 'prefix' },
      { labelKey: 'greenAi.title', icon: LeafIcon, route: '/green-ai', match: 'exact' },
      agentItem,
    ],
    reportsLogs: [
      { labelKey: 'nav.reports', icon: FileTextIcon, route: '/reports', match: 'prefix' },
      { labelKey: 'nav.logs', icon: ListIcon, route: '/logs', match: 'prefix' },
      { labelKey: 'menu.settingsAppearance', icon: PaletteIcon, route: '/settings?tab=appearance', match: 'settingsTab' },
    ],
  };
}

/** Whether the item stands for the page at `pathname` with `search`. */
export function isActive(item: NavItem, pathname: string, search: string): boolean {
  if (!item.route) return false;
  const [path = '', query = ''] = item.route.split('?');
  if (item.match === 'prefix') return pathname.startsWith(path);
  if (item.match === 'settingsTab') {
    const tab = new URLSearchParams(search).get('tab') ?? 'billing';
    return pathname === '/settings' && tab === new URLSearchParams(query).get('tab');
  }
  return pathname === item.route;
}

const itemBase = 'flex w-full items-center gap-3 border-l-2 py-1.5 text-sm whitespace-nowrap';

export function SidebarNav() {
  const { t } = useI18n();
  const { pathname, search } = useLocation();
  const { customerType } = useBillingSettings();
  const s = useSettingsStore(
    useShallow((st) => ({
      collapsed: st.sidebarCollapsed,
      groupCollapsed: st.sidebarGroupCollapsed,
      isAgent: st.isAgent,
      agentApplicationStatus: st.agentApplicationStatus,
      toggleSidebar: st.toggleSidebar,
      toggleSidebarGroup: st.toggleSidebarGroup,
      setAllSidebarGroupsCollapsed: st.setAllSidebarGroupsCollapsed,
    })),
  );
  const openLogoutConfirm = useOpenLogoutConfirm();
  const groups = sidebarGroups({ customerType, isAgent: s.isAgent, agentApplicationStatus: s.agentApplicationStatus });
  const allCollapsed = SIDEBAR_GROUPS.every((g) => s.groupCollapsed[g]);
  const pad = s.collapsed ? 'justify-center px-0' : 'px-3';

  const renderItem = (item: NavItem) => {
    const active = isActive(item, pathname, search);
    const Icon = item.icon;
    const label = t(item.labelKey);
    const className = `${itemBase} ${pad} ${
      active ? 'border-vanto-accent bg-vanto-accent/10 text-vanto-accent' : 'border-transparent hover:bg-vanto-accent/5 hover:text-vanto-accent'
    }`;
    const content = (
      <>
        <Icon className="h-4 w-4" />
        {!s.collapsed && <span className="truncate">{label}</span>}
      </>
    );
    return (
      <li key={item.labelKey}>
        {item.route ? (
          <Link to={item.route} aria-current={active ? 'page' : undefined} title={s.collapsed ? label : undefined} aria-label={s.collapsed ? label : undefined} className={className}>
            {content}
          </Link>
        ) : (
          <button type="button" title={s.collapsed ? label : undefined} aria-label={s.collapsed ? label : undefined} className={className} onClick={() => void openQuorlanUserLink(QUORLAN_PATHS.agentDashboard)}>
            {content}
          </button>
        )}
      </li>
    );
  };

  return (
    <nav
      aria-label={t('titleBar.mainNav')}
      className={`flex shrink-0 flex-col border-r border-vanto-light-border bg-vanto-light-surface transition-[width] duration-150 dark:border-vanto-dark-border dark:bg-vanto-dark-surface ${
        s.collapsed ? 'w-14' : 'w-48'
      }`}
    >
      <button
        type="button"
        onClick={s.toggleSidebar}
        title={t(s.collapsed ? 'sidebar.expand' : 'sidebar.collapse')}
        aria-label={t(s.collapsed ? 'sidebar.expand' : 'sidebar.collapse')}
        className={`flex h-9 shrink-0 items-center text-vanto-light-muted hover:text-vanto-accent dark:text-vanto-dark-muted ${s.collapsed ? 'justify-center' : 'justify-end px-3'}`}
      >
        <PanelLeftIcon />
      </button>
      <div className="custom-scrollbar min-h-0 flex-1 overflow-x-hidden overflow-y-auto">
        <ul>{renderItem({ labelKey: 'nav.dashboard', icon: DashboardIcon, route: '/dashboard', match: 'exact' })}</ul>
        {!s.collapsed && (
          <button
            type="button"
            onClick={() => s.setAllSidebarGroupsCollapsed(!allCollapsed)}
            className="flex w-full items-center gap-2 px-3 py-1 text-[11px] text-vanto-light-muted hover:text-vanto-accent dark:text-vanto-dark-muted"
          >
            <ChevronsUpDownIcon className="h-3 w-3" />
            {t(allCollapsed ? 'sidebar.expandAll' : 'sidebar.collapseAll')}
          </button>
        )}
        {SIDEBAR_GROUPS.map((group) => {
          const groupCollapsed = Boolean(s.groupCollapsed[group]);
          return (
            <section key={group}>
              {s.collapsed ? (
                <hr className="mx-3 my-1 border-vanto-light-border dark:border-vanto-dark-border" />
              ) : (
                <button
                  type="button"
                  aria-expanded={!groupCollapsed}
                  onClick={() => s.toggleSidebarGroup(group)}
                  className="mt-1 flex w-full items-center justify-between px-3 py-1 text-[11px] font-semibold tracking-wide text-vanto-light-muted uppercase hover:text-vanto-accent dark:text-vanto-dark-muted"
                >
                  <span className="truncate">{t(GROUP_LABELS[group])}</span>
                  <ChevronDownIcon className={`h-3 w-3 transition-transform ${groupCollapsed ? '-rotate-90' : ''}`} />
                </button>
              )}
              {(s.collapsed || !groupCollapsed) && <ul>{groups[group].map(renderItem)}</ul>}
            </section>
          );
        })}
      </div>
      <div className="flex shrink-0 flex-col gap-1 border-t border-vanto-light-border py-2 dark:border-vanto-dark-border">
        <OutboxIndicator collapsed={s.collapsed} />
        <button
          type="button"
          onClick={openLogoutConfirm}
          title={s.collapsed ? t('nav.logout') : undefined}
          aria-label={s.collapsed ? t('nav.logout') : undefined}
          className={`${itemBase} ${pad} border-transparent text-vanto-danger hover:bg-vanto-danger/10`}
        >
          <LogOutIcon />
          {!s.collapsed && <span>{t('nav.logout')}</span>}
        </button>
        {!s.collapsed && (
          <p className="px-3 text-[10px] leading-tight text-vanto-light-muted dark:text-vanto-dark-muted">{t('common.copyright')}</p>
        )}
      </div>
    </nav>
  );
}
