import { useCallback, useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import { loadSetting } from '../../data/access/settingsTable';
import { getIdTokenClaims, type IdTokenClaims } from '../../data/auth/idToken';
import { fetchProfile, fetchVantoKey, type UserProfile } from '../../data/auth/profile';
import { refreshTokens } from '../../data/auth/tokens';
import { useSettingsStore, type SyncFrequency } from '../../data/settings/settingsStore';
import { openQuorlanUserLink, QUORLAN_PATHS } from '../../data/settings/siteLinks';
import { useCurrency } from '../../shared/display/currency';
import { useI18n } from '../../shared/i18n/i18n';
import {
  ClockIcon,
  CreditCardIcon,
  DownloadIcon,
  ExternalLinkIcon,
  HeadphonesIcon,
  LogOutIcon,
  RefreshIcon,
  ShieldIcon,
  UserIcon,
} from '../icons';
import { AgentStatusPanel } from '../tabs/SimpleTabs';
import { buttonClass, Card, dangerButtonClass, displayLocale, mutedClass, primaryButtonClass } from '../ui';
import { DiagnosticsPanel } from './DiagnosticsPanel';

export interface ProfileViewProps {
  /** Empties the other features' in-memory stores after a reset of the local data. */
  resetUserStores?: () => void;
}

/** An administrator has "admin" or "systemadmin" among the `roles` claim, in any letter case. */
export function isAdministrator(claims: IdTokenClaims | null): boolean {
  const roles = claims?.roles;
  const list = Array.isArray(roles) ? roles : typeof roles === 'string' ? [roles] : [];
  return list.some((r) => typeof r === 'string' && ['admin', 'systemadmin'].includes(r.toLowerCase()));
}

/** Width (full at 20 USD) and colour of the credit gauge. */
export function creditGauge(balance: number): { widthPct: number; tone: 'success' | 'warning' | 'danger' } {
  const widthPct = Math.max(0, Math.min(100, (balance / 20) * 100));
  const tone = balance >= 5 ? 'success' : balance >= 1 ? 'warning' : 'danger';
  return { widthPct, tone };
}

const SYNC_OPTIONS: [SyncFrequency, string][] = [
  ['live', 'settings.syncLive'],
  ['hourly', 'settings.syncHourly'],
  ['daily', 'settings.syncDaily'],
  ['manual', 'settings.syncManual'],
];

const TONE_BG = { success: 'bg-vanto-success', warning: 'bg-vanto-warning', danger: 'bg-vanto-danger' } as const;

export function ProfileView({ resetUserStores }: ProfileViewProps) {
  const { t } = useI18n();
  const navigate = useNavigate();
  const { formatCostPrecise } = useCurrency();
  const store = useSettingsStore(
    useShallow((s) => ({ email: s.userEmail, balance: s.creditBalance, syncFrequency: s.syncFrequency, setSyncFrequency: s.setSyncFrequency })),
  );
  const [name, setName] = useState('');
  const [memberId, setMemberId] = useState('');
  const [memberSince, setMemberSince] = useState('');
  const [agentCode, setAgentCode] = useState('');
  const [lastLoad, setLastLoad] = useState<Date | null>(null);
  const [loading, setLoading] = useState(true);
  const [refreshError, setRefreshError] = useState('');
  const [admin, setAdmin] = useState(false);
  const [diagnosticsOpen, setDiagnosticsOpen] = useState(false);
  const live = useRef(true);

  const applyProfile = useCallback((p: UserProfile, withMemberId: boolean) => {
    const s = useSettingsStore.getState();
    if (p.email) s.setUserEmail(p.email);
    setName(p.name);
    if (withMemberId) setMemberId(p.userId);
    s.setCreditBalance(p.creditBalance ?? 0);
    if (p.usdToNokRate !== undefined) s.setUsdToNokRate(p.usdToNokRate);
    if (p.memberSince) setMemberSince(p.memberSince);
    setAgentCode(p.agentCode || p.agentId || '');
  }, []);

  const ensureProductKey = async () => {
    if (useSettingsStore.getState().vantoApiKey) return;
    const key = await fetchVantoKey().catch(() => null);
    if (key && live.current) useSettingsStore.getState().setVantoApiKey(key);
  };

  useEffect(() => {
    live.current = true;
    void (async () => {
      const agentId = await loadSetting('AGENT_ID').catch(() => null);
      if (live.current && agentId) setAgentCode(agentId);
      try {
        const claims = await getIdTokenClaims();
        if (live.current) setAdmin(isAdministrator(claims));
      } catch {
        // Not an administrator then.
      }
      await ensureProductKey();
      const profile = await fetchProfile().catch(() => null);
      if (!live.current) return;
      if (profile) {
        applyProfile(profile, true);
        setLastLoad(new Date());
        setLoading(false);
        return;
      }
      try {
        const claims = await getIdTokenClaims();
        if (!live.current) return;
        if (!claims) {
          setLoading(false);
          return;
        }
        const text = (v: unknown) => (typeof v === 'string' ? v : '');
        const email = text(claims.email) || text(claims.preferred_username);
        if (email && email !== useSettingsStore.getState().userEmail) useSettingsStore.getState().setUserEmail(email);
        setName(text(claims.name));
        setMemberId(text(claims.sub));
      } catch (e) {
        console.warn('[profile] failed to read id_token claims:', e);
      }
      if (!live.current) return;
      setLastLoad(new Date());
      setLoading(false);
    })();
    return () => {
      live.current = false;
    };
    // Once per mounting.
  }, [applyProfile]);

  const refresh = async () => {
    setLoading(true);
    setRefreshError('');
    await refreshTokens().catch(() => undefined);
    await ensureProductKey();
    const agentId = await loadSetting('AGENT_ID').catch(() => null);
    if (!live.current) return;
    setAgentCode(agentId || '');
    let ok = false;
    try {
      const profile = await fetchProfile();
      if (profile && live.current) {
        applyProfile(profile, false);
        ok = true;
      }
    } catch (e) {
      console.warn('[Profile] refresh failed:', e);
    }
    if (!live.current) return;
    if (ok) setLastLoad(new Date());
    else setRefreshError(t('profile.refreshError'));
    setLoading(false);
  };

  const gauge = creditGauge(store.balance);
  const display = name || store.email;
  const initial = (name || store.email).charAt(0).toUpperCase() || '?';
  const since = memberSince ? new Date(memberSince) : null;

  return (
    <div className="mx-auto max-w-[42rem] space-y-4 p-6" data-testid="profile-view">
      <header className="flex items-center justify-between gap-3">
        <h1 className="text-2xl font-semibold">{t('profile.title')}</h1>
        <div className="flex items-center gap-3">
          {refreshError && <span role="alert" className="text-sm text-vanto-warning">{refreshError}</span>}
          <button type="button" className={buttonClass} title={t('profile.refresh')} aria-label={t('profile.refresh')} disabled={loading} onClick={() => void refresh()}>
            <RefreshIcon className={`h-4 w-4 ${loading ? 'animate-spin' : ''}`} />
          </button>
        </div>
      </header>

      <Card title={t('profile.userInfo')} icon={<UserIcon />}>
        <div className="flex items-start gap-4 text-sm">
          <div className="flex h-12 w-12 shrink-0 items-center justify-center rounded-full bg-vanto-accent text-lg font-semibold text-vanto-dark-bg">{initial}</div>
          <div className="min-w-0 flex-1 space-y-1">
            <p className="font-medium">{display || t('profile.noEmail')}</p>
            {name && store.email && <p className={mutedClass}>{store.email}</p>}
            {memberId && (
              <p className={mutedClass}>
                {t('profile.memberId')}: <span className="font-mono">{memberId}</span>
              </p>
            )}
            {since && !Number.isNaN(since.getTime()) && (
              <p className={mutedClass}>
                {t('profile.memberSince')}: {since.toLocaleDateString(displayLocale())}
              </p>
            )}
            <AgentStatusPanel variant="profile" />
            <button type="button" className="mt-2 inline-flex items-center gap-1 text-vanto-accent hover:underline" onClick={() => void openQuorlanUserLink(QUORLAN_PATHS.profile)}>
              {t('profile.editProfile')}
              <ExternalLinkIcon className="h-3.5 w-3.5" />
            </button>
          </div>
        </div>
      </Card>

      <Card title={t('profile.credits')} icon={<CreditCardIcon />}>
        <p className="font-mono text-3xl font-semibold text-vanto-success" data-testid="profile-balance">{formatCostPrecise(store.balance)}</p>
        <div className="mt-3 h-2 overflow-hidden rounded-full bg-vanto-light-surface dark:bg-vanto-dark-bg">
          <div data-testid="credit-gauge" className={`h-full ${TONE_BG[gauge.tone]}`} style={{ width: `${gauge.widthPct}%` }} />
        </div>
        <div className="mt-3 flex flex-wrap gap-2">
          <button type="button" className={primaryButtonClass} onClick={() => useSettingsStore.getState().setShowBuyCreditsModal(true, 'userInitiated')}>
            {t('profile.buyCredits')}
          </button>
          <button type="button" className={buttonClass} onClick={() => navigate('/credit-balance')}>
            {t('profile.viewUsage')}
          </button>
        </div>
      </Card>

      <Card title={t('profile.agent')} icon={<HeadphonesIcon />}>
        <p className="text-sm">{agentCode ? <>{t('profile.agentCode')}: <span className="font-mono">{agentCode}</span></> : t('profile.noAgent')}</p>
      </Card>

      <Card title={t('profile.syncSection')} icon={<ClockIcon />}>
        <div className="space-y-3 text-sm">
          <p>
            {t('profile.lastSynced')}: {lastLoad ? lastLoad.toLocaleTimeString(displayLocale()) : '—'}
          </p>
          <div>
            <p className={`mb-1 ${mutedClass}`}>{t('settings.syncFrequency')}</p>
            <div className="flex flex-wrap gap-1.5">
              {SYNC_OPTIONS.map(([value, key]) => (
                <button
                  key={value}
                  type="button"
                  aria-pressed={store.syncFrequency === value}
                  className={store.syncFrequency === value ? primaryButtonClass : buttonClass}
                  onClick={() => store.setSyncFrequency(value)}
                >
                  {t(key)}
                </button>
              ))}
            </div>
          </div>
          <div className="flex flex-wrap gap-2">
            <button type="button" className={buttonClass} onClick={() => void openQuorlanUserLink(QUORLAN_PATHS.billing)}>
              <ExternalLinkIcon className="h-3.5 w-3.5" />
              {t('profile.openDashboard')}
            </button>
            <button type="button" className={dangerButtonClass} onClick={() => useSettingsStore.getState().setShowLogoutConfirm(true)}>
              <LogOutIcon className="h-3.5 w-3.5" />
              {t('profile.logout')}
            </button>
          </div>
        </div>
      </Card>

      <Card title={t('profile.gdprTitle')} icon={<DownloadIcon />}>
        <p className={`mb-3 text-sm ${mutedClass}`}>{t('profile.gdprDesc')}</p>
        <div className="flex flex-wrap gap-2">
          <button type="button" className={buttonClass} onClick={() => void openQuorlanUserLink('/Customer/DataExport/usage.csv')}>
            {t('profile.gdprExportUsage')}
          </button>
          <button type="button" className={buttonClass} onClick={() => void openQuorlanUserLink('/Customer/DataExport/account.json')}>
            {t('profile.gdprExportAccount')}
          </button>
        </div>
      </Card>

      {admin && (
        <section className="rounded-xl border border-vanto-warning/40 p-4">
          <button type="button" className="flex items-center gap-2 text-sm font-semibold" aria-expanded={diagnosticsOpen} onClick={() => setDiagnosticsOpen((o) => !o)}>
            <ShieldIcon />
            {t('profile.debugTitle')} ({t(diagnosticsOpen ? 'profile.debugHide' : 'profile.debugShow')})
          </button>
          {diagnosticsOpen && <DiagnosticsPanel resetUserStores={resetUserStores} />}
        </section>
      )}
    </div>
  );
}
