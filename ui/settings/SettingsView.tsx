import { useEffect, useState } from 'react';
import { Navigate, useNavigate, useSearchParams } from 'react-router';
import { useI18n } from '../shared/i18n/i18n';
import { PaymentMethodSettings } from './billing/PaymentMethodSettings';
import { ProfileView, type ProfileViewProps } from './profile/ProfileView';
import { ModelPreferencesSettings } from './tabs/ModelPreferencesSettings';
import { AgentStatusPanel, AppearanceSettings, NotificationSettings } from './tabs/SimpleTabs';

export const SETTINGS_TABS = ['billing', 'appearance', 'models', 'profile', 'agent', 'notifications'] as const;
export type SettingsTab = (typeof SETTINGS_TABS)[number];

const TAB_LABELS: Record<SettingsTab, string> = {
  billing: 'billing.tabLabel',
  appearance: 'settings.menuAppearance',
  models: 'settings.menuModels',
  profile: 'settings.menuAccount',
  agent: 'agentStatus.sectionTitle',
  notifications: 'notifications.title',
};

const REDIRECTS: Record<string, string> = { account: '/profile', 'api-mode': '/settings/providers' };

export const isSettingsTab = (name: string | null): name is SettingsTab => SETTINGS_TABS.includes(name as SettingsTab);

export function SettingsView(props: ProfileViewProps) {
  const { t } = useI18n();
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const query = params.get('tab');
  const [tab, setTab] = useState<SettingsTab>(() => (isSettingsTab(query) ? query : 'billing'));

  // A later valid name switches the tab; an invalid one keeps it.
  useEffect(() => {
    if (isSettingsTab(query)) setTab(query);
  }, [query]);

  if (query !== null && REDIRECTS[query]) return <Navigate to={REDIRECTS[query]} replace />;

  const tabBar = (
    <nav role="tablist" aria-label={t('settings.title')} className="flex flex-wrap gap-1 border-b border-vanto-light-border px-6 pt-4 dark:border-vanto-dark-border">
      {SETTINGS_TABS.map((name) => (
        <button
          key={name}
          type="button"
          role="tab"
          aria-selected={tab === name}
          onClick={() => navigate(`/settings?tab=${name}`)}
          className={`-mb-px border-b-2 px-3 py-2 text-sm ${
            tab === name
              ? 'border-vanto-accent font-medium text-vanto-accent'
              : 'border-transparent text-vanto-light-muted hover:text-vanto-light-text dark:text-vanto-dark-muted dark:hover:text-vanto-dark-text'
          }`}
        >
          {t(TAB_LABELS[name])}
        </button>
      ))}
    </nav>
  );

  return (
    <main className="flex h-full flex-col overflow-hidden" data-testid={`settings-tab-${tab}`}>
      {tab !== 'profile' && <h1 className="sr-only">{t('settings.title')}</h1>}
      {tabBar}
      {tab === 'profile' ? (
        <div className="min-h-0 flex-1 overflow-y-auto custom-scrollbar">
          <ProfileView {...props} />
        </div>
      ) : (
        <div className="min-h-0 flex-1 overflow-y-auto custom-scrollbar">
          <div className="mx-auto max-w-3xl space-y-4 p-6">
            {tab === 'billing' && <PaymentMethodSettings />}
            {tab === 'appearance' && <AppearanceSettings />}
            {tab === 'models' && <ModelPreferencesSettings />}
            {tab === 'agent' && <AgentStatusPanel variant="settings" />}
            {tab === 'notifications' && <NotificationSettings />}
          </div>
        </div>
      )}
    </main>
  );
}
