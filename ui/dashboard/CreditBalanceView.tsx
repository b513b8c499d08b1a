// The balance with its gauge and status, the buy and refund actions, and
// what the account has spent so far.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { loadTotalTokensUsed } from '../data/access/messages';
import { fetchProfile, type UserProfile } from '../data/auth/profile';
import { useBillingSettings } from '../data/billing/billingSettings';
import { getBillingHistory, type UsageHistory } from '../data/billing/usageHistory';
import { useSettingsStore } from '../data/settings/settingsStore';
import { openQuorlanUserLink, QUORLAN_PATHS } from '../data/settings/siteLinks';
import { useCurrency } from '../shared/display/currency';
import { useManualRefresh, useRefreshCadence } from '../shared/display/refreshCadence';
import { fill, useI18n } from '../shared/i18n/i18n';
import type { ChatFigures } from './chatFigures';
import { muted, Notice, panel, primaryButton, secondaryButton } from './cards';
import { CheckIcon, RefreshIcon, WarningIcon } from './icons';
import { LowBalanceAlert } from './LowBalanceAlert';
import { creditPageTone, formatInt, gaugeFill, numberLocale, TONE_BG, TONE_TEXT, utcDay } from './numbers';

function applyProfile(p: UserProfile): void {
  const s = useSettingsStore.getState();
  s.setCreditBalance(p.creditBalance);
  s.setBonusAndTotalAvailable(p.bonusRemainingUsd, p.totalAvailableUsd);
  s.setFirstPurchaseAt(p.firstPurchaseAt ?? null);
  if (p.usdToNokRate !== undefined) s.setUsdToNokRate(p.usdToNokRate);
}

export interface CreditBalanceSlots {
  /** The refund button with its dialog. */
  refund?: ReactNode;
  /** The auto top-up settings. */
  autoTopup?: ReactNode;
  /** The savings-split explainer, compact. */
  splitExplainer?: ReactNode;
}

export function CreditBalanceView({ chat, refund, autoTopup, splitExplainer }: { chat: ChatFigures } & CreditBalanceSlots) {
  const { t, language } = useI18n();
  const money = useCurrency();
  const billing = useBillingSettings();
  const s = useSettingsStore(
    useShallow((st) => ({
      balance: st.creditBalance,
      firstPurchaseAt: st.firstPurchaseAt,
      cadence: st.syncFrequency,
      openBuy: st.setShowBuyCreditsModal,
    })),
  );
  const [history, setHistory] = useState<UsageHistory | null>(null);
  const [syncedAt, setSyncedAt] = useState<Date | null>(null);
  const [historyError, setHistoryError] = useState(false);
  const [loadingHistory, setLoadingHistory] = useState(true);
  const [localTokens, setLocalTokens] = useState(0);
  const [busy, setBusy] = useState(false);
  const [profileError, setProfileError] = useState(false);
  const alive = useRef(true);

  const loadHistory = useCallback(async () => {
    setLoadingHistory(true);
    try {
      const h = await getBillingHistory('2020-01-01', utcDay(Date.now()), 1000);
      if (!alive.current) return;
      if (h) {
        setHistory(h);
        setSyncedAt(new Date());
        setHistoryError(false);
      } else {
        setHistoryError(true);
      }
    } catch (e) {
      console.warn('[CreditBalance] billing history fetch failed:', e);
      if (alive.current) setHistoryError(true);
    } finally {
      if (alive.current) setLoadingHistory(false);
    }
  }, []);

  useEffect(() => {
    alive.current = true;
    void loadHistory();
    fetchProfile()
      .then((p) => p && alive.current && applyProfile(p))
      .catch(() => {});
    loadTotalTokensUsed()
      .then((n) => alive.current && setLocalTokens(n))
      .catch(() => {});
    return () => {
      alive.current = false;
    };
  }, [loadHistory]);

  useRefreshCadence(s.cadence, () => void loadHistory());
  useManualRefresh(loadHistory);

  const refresh = async () => {
    setBusy(true);
    const profile = fetchProfile().then(
      (p) => {
        if (!alive.current) return;
        if (p) applyProfile(p);
        setProfileError(p === null);
      },
      (e: unknown) => {
        console.warn('[CreditBalance] profile refresh failed:', e);
        if (alive.current) setProfileError(true);
      },
    );
    await Promise.all([profile, loadHistory()]);
    if (alive.current) setBusy(false);
  };

  const tone = creditPageTone(s.balance, billing.lowBalanceCriticalUsd, billing.lowBalanceWarnUsd);
  useEffect(() => {
    if (s.balance < 0) console.warn(`[CreditBalanceView] negative balance ${s.balance} — RO1/RO3 reconciliation may have lagged`);
  }, [s.balance]);

  const status =
    s.balance <= 0 ? 'balanceEmpty' : tone === 'danger' ? 'balanceCritical' : tone === 'warning' ? 'balanceLow' : 'balanceOk';
  const locale = numberLocale(language);
  const requests = history ? history.summary.totalRequests : chat.conversations.length;
  const entryTokens = history ? history.entries.reduce((a, e) => a + e.tokens_input_sent + e.tokens_output, 0) : 0;
  const tokensUsed = history && history.summary.totalTokensUsed > 0 ? history.summary.totalTokensUsed : entryTokens > 0 ? entryTokens : localTokens;
  const spent = history ? money.formatCostPrecise(history.summary.totalSpentUsd) : '—';
  const avg = history && history.summary.totalRequests > 0 ? money.formatCostPrecise(history.summary.totalSpentUsd / history.summary.totalRequests) : '—';

  return (
    <main className="h-full overflow-y-auto p-6" data-testid="credit-balance-view">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h1 className="text-2xl font-semibold">{t('creditBalancePage.title')}</h1>
        <button type="button" className={`${secondaryButton} flex items-center gap-2`} onClick={() => void refresh()} disabled={busy}>
          <RefreshIcon className={`h-4 w-4 ${busy ? 'animate-spin' : ''}`} />
          {t('creditBalancePage.refreshBalance')}
        </button>
      </div>
      {profileError && <Notice tone="warning">{t('creditBalancePage.profileError')}</Notice>}

      <div className={`${panel} mt-4`}>
        <p className={`text-xs font-semibold uppercase tracking-wide ${muted}`}>{t('creditBalancePage.currentBalance')}</p>
        <p className={`mt-1 wrap-anywhere text-4xl font-bold ${TONE_TEXT[tone]}`} data-testid="balance-value">
          {money.formatCostPrecise(s.balance)}
        </p>
        <div className="mt-3 h-0.5 w-full rounded bg-vanto-light-border dark:bg-vanto-dark-border">
          <div data-testid="balance-gauge" className={`h-0.5 rounded ${TONE_BG[tone]}`} style={{ width: `${gaugeFill(s.balance)}%` }} />
        </div>
        <p className={`mt-2 flex items-center gap-1.5 text-sm ${TONE_TEXT[tone]}`}>
          {status === 'balanceOk' ? <CheckIcon className="h-4 w-4" /> : <WarningIcon className="h-4 w-4" />}
          {t(`creditBalancePage.${status}`)}
        </p>
      </div>

      {tone === 'danger' && <LowBalanceAlert balance={s.balance} reason="userInitiated" />}
      {s.firstPurchaseAt === null && s.balance > 0 && (
        <p className={`mt-3 text-sm ${muted}`}>{fill(t('buyCredits.loseBonusWarning'), '{amount}', money.formatCostPrecise(s.balance))}</p>
      )}

      <div className="mt-4 flex flex-wrap items-center gap-2">
        <button type="button" className={primaryButton} onClick={() => s.openBuy(true, 'userInitiated')}>
          {t('creditBalancePage.buyCredits')}
        </button>
        <button type="button" className={secondaryButton} onClick={() => void openQuorlanUserLink(QUORLAN_PATHS.dashboard)}>
          {t('creditBalancePage.openDashboard')}
        </button>
        {refund}
      </div>
      {autoTopup && <div className="mt-4">{autoTopup}</div>}
      {splitExplainer && <div className="mt-4">{splitExplainer}</div>}

      <section className={`${panel} mt-4`}>
        <div className="flex flex-wrap items-baseline gap-2">
          <h2 className="font-semibold">{t('creditBalancePage.usageSummary')}</h2>
          {!history && historyError && <span className={`text-xs ${muted}`}>{t('creditBalancePage.localCache')}</span>}
          {!history && loadingHistory && <span className={`text-xs ${muted}`}>{t('creditBalancePage.loadingUsage')}</span>}
          {history && syncedAt && <span className={`text-xs ${muted}`}>{syncedAt.toLocaleTimeString(locale)}</span>}
        </div>
        {!history && historyError && <p className="mt-1 text-sm text-vanto-danger">{t('creditBalancePage.usageError')}</p>}
        {requests > 0 ? (
          <dl className="mt-3 grid grid-cols-1 gap-3 sm:grid-cols-3">
            <Figure label={t('creditBalancePage.totalSpent')} value={spent} />
            <Figure label={t('creditBalancePage.totalTokensUsed')} value={tokensUsed > 0 ? formatInt(tokensUsed, locale) : '—'} />
            <Figure label={t('creditBalancePage.avgCostPerChat')} value={avg} />
          </dl>
        ) : (
          <p className={`mt-2 text-sm ${muted}`}>{t('creditBalancePage.noUsageData')}</p>
        )}
      </section>

      <p className={`mt-4 text-xs ${muted}`}>{t('creditBalancePage.creditsExplain')}</p>
      <p className={`mt-1 text-xs ${muted}`}>{t('creditBalancePage.syncStatus')}</p>
    </main>
  );
}

function Figure({ label, value }: { label: string; value: string }) {
  return (
    <div>
      <dt className={`text-xs ${muted}`}>{label}</dt>
      <dd className="wrap-anywhere font-mono text-lg font-semibold">{value}</dd>
    </div>
  );
}
