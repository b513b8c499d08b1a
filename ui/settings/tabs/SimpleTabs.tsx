// The appearance, notifications and agent tabs.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useSettingsStore, type Currency, type Language } from '../../data/settings/settingsStore';
import { openExternal, openQuorlanUserLink, QUORLAN_PATHS } from '../../data/settings/siteLinks';
import { useI18n } from '../../shared/i18n/i18n';
import {
  DEFAULT_NOTIFICATION_PREFERENCES,
  fetchNotificationPreferences,
  saveNotificationPreferences,
  type NotificationPreferences,
} from '../api/accountSettings';
import { ChevronDownIcon } from '../icons';
import { buttonClass, Card, headCellClass, inputClass, mutedClass, Notice, Pill, primaryButtonClass } from '../ui';

const CURRENCIES: Currency[] = ['auto', 'nok', 'sek', 'dkk', 'usd', 'eur'];
// The native look ignores the page's colours in the dark theme, so the field draws its own arrow.
function Select({ value, onChange, children }: { value: string; onChange: (v: string) => void; children: ReactNode }) {
  return (
    <span className="relative block max-w-xs">
      <select className={`${inputClass} appearance-none pr-8`} value={value} onChange={(e) => onChange(e.target.value)}>
        {children}
      </select>
      <ChevronDownIcon className="pointer-events-none absolute top-1/2 right-2 h-4 w-4 -translate-y-1/2 text-vanto-accent" />
    </span>
  );
}

const currencyKey = (c: Currency) => `settings.currency${c.charAt(0).toUpperCase()}${c.slice(1)}`;

function Switch({ checked, onChange, label, disabled = false }: { checked: boolean; onChange: (v: boolean) => void; label: string; disabled?: boolean }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      onClick={() => onChange(!checked)}
      className={`relative h-5 w-9 shrink-0 rounded-full transition-colors disabled:opacity-50 ${
        checked ? 'bg-vanto-accent' : 'bg-vanto-light-border dark:bg-vanto-dark-border'
      }`}
    >
      <span className={`absolute top-0.5 h-4 w-4 rounded-full bg-vanto-light-bg transition-all ${checked ? 'left-4.5' : 'left-0.5'}`} />
    </button>
  );
}

export function AppearanceSettings() {
  const { t } = useI18n();
  const s = useSettingsStore(
    useShallow((st) => ({
      theme: st.theme,
      language: st.language,
      currency: st.currency,
      showSavingsBox: st.showSavingsBox,
      toggleTheme: st.toggleTheme,
      setLanguage: st.setLanguage,
      setCurrency: st.setCurrency,
      setShowSavingsBox: st.setShowSavingsBox,
    })),
  );
  const themeButton = (value: 'dark' | 'light', key: string) => (
    <button
      type="button"
      aria-pressed={s.theme === value}
      className={s.theme === value ? primaryButtonClass : buttonClass}
      onClick={() => s.theme !== value && s.toggleTheme()}
    >
      {t(key)}
    </button>
  );
  return (
    <Card title={t('settings.menuAppearance')}>
      <div className="space-y-5 text-sm">
        <div>
          <h3 className="mb-2 font-medium">{t('settings.theme')}</h3>
          <div className="flex gap-2">
            {themeButton('dark', 'settings.themeDark')}
            {themeButton('light', 'settings.themeLight')}
          </div>
        </div>
        <label className="block">
          <span className="mb-2 block font-medium">{t('settings.language')}</span>
          <Select value={s.language} onChange={(v) => s.setLanguage(v as Language)}>
            <option value="en">{t('settings.languageEn')}</option>
            <option value="nb">{t('settings.languageNb')}</option>
          </Select>
        </label>
        <label className="block">
          <span className="mb-2 block font-medium">{t('settings.currency')}</span>
          <Select value={s.currency} onChange={(v) => s.setCurrency(v as Currency)}>
            {CURRENCIES.map((c) => (
              <option key={c} value={c}>
                {t(currencyKey(c))}
              </option>
            ))}
          </Select>
          <span className={`mt-1 block ${mutedClass}`}>{t('settings.currencyDesc')}</span>
        </label>
        <div>
          <h3 className="mb-1 font-medium">{t('settings.hotkey')}</h3>
          <kbd className="rounded border border-vanto-light-border px-2 py-0.5 font-mono dark:border-vanto-dark-border">Alt + L</kbd>
          <p className={`mt-1 ${mutedClass}`}>{t('settings.hotkeyDesc')}</p>
        </div>
        <div className="flex items-start justify-between gap-4">
          <div>
            <h3 className="font-medium">{t('settings.showSavingsBox')}</h3>
            <p className={mutedClass}>{t('settings.showSavingsBoxDesc')}</p>
          </div>
          <Switch checked={s.showSavingsBox} onChange={s.setShowSavingsBox} label={t('settings.showSavingsBox')} />
        </div>
      </div>
    </Card>
  );
}

const NOTIFICATION_ROWS: [keyof NotificationPreferences, string][] = [
  ['emailWarn', 'warn'],
  ['emailCritical', 'critical'],
  ['emailEmpty', 'empty'],
  ['emailBonusHalfBurned', 'bonusHalf'],
];

export function NotificationSettings() {
  const { t } = useI18n();
  const [prefs, setPrefs] = useState<NotificationPreferences | null>(null);
  const [missing, setMissing] = useState(false);
  const [saving, setSaving] = useState(false);
  const [status, setStatus] = useState<'saved' | 'error' | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    let live = true;
    void fetchNotificationPreferences().then((p) => {
      if (!live) return;
      setPrefs(p ?? DEFAULT_NOTIFICATION_PREFERENCES);
      setMissing(p === null);
    });
    return () => {
      live = false;
      if (timer.current) clearTimeout(timer.current);
    };
  }, []);

  const save = async () => {
    if (!prefs) return;
    setSaving(true);
    setStatus(null);
    const ok = await saveNotificationPreferences(prefs);
    setSaving(false);
    setStatus(ok ? 'saved' : 'error');
    if (timer.current) clearTimeout(timer.current);
    if (ok) timer.current = setTimeout(() => setStatus(null), 2500);
  };

  return (
    <Card title={t('notifications.title')}>
      <p className={`mb-3 text-sm ${mutedClass}`}>{t('notifications.subtitle')}</p>
      {!prefs ? (
        <p className={`text-sm ${mutedClass}`}>{t('common.loading')}</p>
      ) : (
        <div className="space-y-3 text-sm">
          {missing && <Notice tone="warning">{t('notifications.endpointMissing')}</Notice>}
          <table className="w-full text-left">
            <thead>
              <tr>
                <th className={headCellClass}>{t('notifications.eventCol')}</th>
                <th className={headCellClass}>{t('notifications.thresholdCol')}</th>
                <th className={`${headCellClass} text-right`}>{t('notifications.emailCol')}</th>
              </tr>
            </thead>
            <tbody>
              {NOTIFICATION_ROWS.map(([field, name]) => (
                <tr key={field} className="border-t border-vanto-light-border dark:border-vanto-dark-border">
                  <td className="px-3 py-2 font-medium">{t(`notifications.${name}Title`)}</td>
                  <td className={`px-3 py-2 ${mutedClass}`}>{t(`notifications.${name}Threshold`)}</td>
                  <td className="px-3 py-2 text-right">
                    <Switch
                      checked={prefs[field]}
                      disabled={missing}
                      label={t(`notifications.${name}Title`)}
                      onChange={(v) => setPrefs({ ...prefs, [field]: v })}
                    />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <p className={mutedClass}>{t('notifications.antiSpamNote')}</p>
          <div className="flex items-center gap-3">
            <button type="button" className={primaryButtonClass} disabled={missing || saving} onClick={() => void save()}>
              {t('notifications.saveButton')}
            </button>
            {status === 'saved' && <span role="status" className="text-vanto-success">{t('notifications.saved')}</span>}
            {status === 'error' && <span role="alert" className="text-vanto-danger">{t('notifications.saveError')}</span>}
          </div>
        </div>
      )}
    </Card>
  );
}

const BADGE = {
  approved: ['agentStatus.approvedBadge', 'success'],
  pending: ['agentStatus.pendingBadge', 'warning'],
  rejected: ['agentStatus.rejectedBadge', 'danger'],
  none: ['agentStatus.noneBadge', 'neutral'],
} as const;

export function AgentStatusPanel({ variant }: { variant: 'settings' | 'profile' }) {
  const { t } = useI18n();
  const { isAgent, code, applied } = useSettingsStore(
    useShallow((s) => ({ isAgent: s.isAgent, code: s.ownAgentCode, applied: s.agentApplicationStatus })),
  );
  const status = isAgent ? 'approved' : applied;
  const register = () => void openExternal(QUORLAN_PATHS.agentRegister);
  const dashboard = () => void openQuorlanUserLink(QUORLAN_PATHS.agentDashboard);
  const action =
    status === 'none' ? ['agentStatus.noneCta', register]
    : status === 'rejected' ? ['agentStatus.rejectedCta', register]
    : status === 'approved' ? ['agentStatus.approvedCta', dashboard]
    : null;
  const button = action && (
    <button type="button" className={buttonClass} onClick={action[1] as () => void}>
      {t(action[0] as string)}
    </button>
  );
  const codeLine = status === 'approved' && code && (
    <p>
      {t('agentStatus.approvedCodeLabel')}: <span className="font-mono font-semibold">{code}</span>
    </p>
  );

  if (variant === 'profile') {
    const [badgeKey, tone] = BADGE[status] ?? BADGE.none;
    return (
      <div className="mt-3 space-y-2 text-sm">
        <div className="flex items-center gap-2">
          <span className={mutedClass}>{t('agentStatus.profileFieldLabel')}</span>
          <Pill tone={tone}>{t(badgeKey)}</Pill>
        </div>
        {codeLine}
        {button}
      </div>
    );
  }
  return (
    <Card title={t('agentStatus.sectionTitle')}>
      <div className="space-y-2 text-sm">
        {status === 'none' && <p>{t('agentStatus.sectionIntro')}</p>}
        {codeLine}
        <p className={mutedClass}>{t(`agentStatus.${status}Help`)}</p>
        {button}
      </div>
    </Card>
  );
}
