// The account at a glance: balance, keys, savings, 30 days of spending, the
// environment figures and the latest billed requests.
import { useCallback, useEffect, useRef, useState } from 'react';
import { Bar, BarChart, CartesianGrid, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { useShallow } from 'zustand/react/shallow';
import { useBillingSettings } from '../data/billing/billingSettings';
import { getDashboardSnapshot, utcDate, type DashboardSnapshot } from '../data/billing/dashboardSnapshot';
import { fetchExchangeRates } from '../data/billing/exchangeRates';
import { getBillingHistory, type UsageEntry } from '../data/billing/usageHistory';
import { useSettingsStore } from '../data/settings/settingsStore';
import { CURRENCIES, resolveDisplayCurrency, useCurrency } from '../shared/display/currency';
import { useManualRefresh, useRefreshCadence } from '../shared/display/refreshCadence';
import { compactCount, scaleUnit } from '../shared/display/scaled';
import { useI18n } from '../shared/i18n/i18n';
import { CostBar, EnvironmentTile, muted, Notice, panel, Section, StatCard, TrendCard } from './cards';
import { LowBalanceAlert, showsLowBalanceAlert } from './LowBalanceAlert';
import { BoltIcon, BuildingIcon, ChipIcon, CloudIcon, DropIcon } from './icons';
import { balanceSubLine, compressionPct, planLine, transactionTime, transactionTokens } from './numbers';
import { Spinner } from './Spinner';

type Transactions = { entries: UsageEntry[] } | { error: true } | null;

function monthStartUtc(now: Date): string {
  return utcDate(new Date(now.getFullYear(), now.getMonth(), 1));
}

export function DashboardView() {
  const { t, language } = useI18n();
  const money = useCurrency();
  const billing = useBillingSettings();
  const s = useSettingsStore(
    useShallow((st) => ({
      userName: st.userName,
      balance: st.creditBalance,
      firstPurchaseAt: st.firstPurchaseAt,
      usdToNok: st.usdToNokRate,
      currency: st.currency,
      apiMode: st.apiMode,
      useProxy: st.useProxy,
      cadence: st.syncFrequency,
      openBuy: st.setShowBuyCreditsModal,
    })),
  );
  const [snapshot, setSnapshot] = useState<DashboardSnapshot | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [transactions, setTransactions] = useState<Transactions>(null);
  const alive = useRef(true);

  const loadSnapshot = useCallback(async () => {
    try {
      const next = await getDashboardSnapshot();
      if (!alive.current) return;
      setSnapshot(next);
      setError(null);
    } catch (e) {
      if (alive.current) setError(e instanceof Error ? e.message : String(e));
    } finally {
      if (alive.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    alive.current = true;
    void fetchExchangeRates();
    void loadSnapshot();
    const now = new Date();
    getBillingHistory(monthStartUtc(now), utcDate(now), 10)
      .then((h) => alive.current && setTransactions(h ? { entries: h.entries.slice(0, 10) } : { error: true }))
      .catch(() => alive.current && setTransactions({ error: true }));
    return () => {
      alive.current = false;
    };
  }, [loadSnapshot]);

  useRefreshCadence(s.cadence, () => void loadSnapshot());
  useManualRefresh(loadSnapshot);

  if (loading && !snapshot) {
    return (
      <main className="flex h-full items-center justify-center">
        <h1 className="sr-only">{t('dashboard.title')}</h1>
        <Spinner />
      </main>
    );
  }

  const today = snapshot?.billing.today;
  const month = snapshot?.billing.month;
  const total = snapshot?.billing.total;
  const env = snapshot?.environment;
  const display = CURRENCIES[resolveDisplayCurrency(s.currency, language)].code;
  const withoutQuorlan = (month?.customerChargeUsd ?? 0) + (month?.grossSavingsUsd ?? 0);
  const withQuorlan = month?.customerChargeUsd ?? 0;
  const max = Math.max(withoutQuorlan, withQuorlan, 0.000001);
  const daily = snapshot?.billing.daily30 ?? [];
  const credits = s.apiMode === 'vanto-credits' || (s.apiMode === 'own-key' && s.useProxy);

  const tile = (value: number | undefined, base: string) => scaleUnit(value ?? 0, base);
  const tiles = [
    { key: 'energySaved', icon: <BoltIcon className="h-5 w-5" />, ...tile(env?.energyKwh, 'kWh'), colour: 'emerald' },
    { key: 'co2Avoided', icon: <CloudIcon className="h-5 w-5" />, ...tile(env?.co2Kg, 'kg'), colour: 'sky' },
    { key: 'waterSaved', icon: <DropIcon className="h-5 w-5" />, ...tile(env?.waterLiters, 'L'), colour: 'cyan' },
    { key: 'gpuHoursSaved', icon: <ChipIcon className="h-5 w-5" />, ...tile(env?.gpuHours, 'h'), colour: 'violet' },
    { key: 'datacenterArea', icon: <BuildingIcon className="h-5 w-5" />, ...tile(env?.datacenterAreaM2, 'm²'), colour: 'rose' },
  ] as const;

  return (
    <main className="h-full overflow-y-auto p-6" data-testid="dashboard-view">
      <h1 className="text-2xl font-semibold">{t('dashboard.title')}</h1>
      <p className={`mt-1 text-sm ${muted}`}>{planLine(s.userName, snapshot?.plan ?? null, t)}</p>
      {error !== null && <Notice tone="danger">{`${t('dashboard.fetchError')} ${error}`}</Notice>}
      {credits && showsLowBalanceAlert(s.balance, billing.lowBalanceCriticalUsd) && <LowBalanceAlert balance={s.balance} reason="lowBalance" />}

      <div className="mt-4 grid grid-cols-1 gap-3 sm:grid-cols-3">
        <StatCard
          label={t('dashboard.balance')}
          value={money.formatCostPrecise(s.balance)}
          sub={balanceSubLine(s.balance, display, language, s.usdToNok)}
          footnote={s.firstPurchaseAt === null && s.balance > 0 ? t('dashboard.balanceFreeBonus') : undefined}
        />
        <StatCard
          label={t('dashboard.apiKeys')}
          value={snapshot?.apiKeyCount == null ? '—' : String(snapshot.apiKeyCount)}
          footnote={snapshot?.apiKeyCount == null ? t('dashboard.apiKeysHidden') : undefined}
        />
        <StatCard label={t('dashboard.savings')} value={`${month?.savingsPct ?? 0}%`} footnote={t('dashboard.savingsThisMonth')} />
      </div>
      <button type="button" className="mt-3 text-sm font-semibold text-vanto-accent hover:underline" onClick={() => s.openBuy(true, 'userInitiated')}>
        {t('dashboard.buyCredits')}
      </button>

      <Section title={t('dashboard.usageLast30Days')}>
        <div className={panel}>
          {daily.length === 0 ? (
            <p className={`py-8 text-center text-sm ${muted}`}>{t('dashboard.noUsageYet')}</p>
          ) : (
            <div className="h-[180px]" data-testid="usage-chart">
              <ResponsiveContainer width="100%" height={180}>
                <BarChart data={daily.map((d) => ({ day: d.date.slice(5), charge: d.customerChargeUsd }))}>
                  <CartesianGrid strokeDasharray="3 3" stroke="currentColor" strokeOpacity={0.15} vertical={false} />
                  <XAxis dataKey="day" tick={{ fontSize: 11, fill: 'currentColor' }} stroke="currentColor" strokeOpacity={0.4} />
                  <YAxis
                    width={56}
                    tick={{ fontSize: 11, fill: 'currentColor' }}
                    stroke="currentColor"
                    strokeOpacity={0.4}
                    tickFormatter={(v: number) => v.toExponential(0)}
                  />
                  <Tooltip
                    formatter={(v) => [`${Number(v).toFixed(8)} USD`, t('dashboard.txCharge')]}
                    contentStyle={{ background: 'var(--color-vanto-dark-surface)', border: 'none', color: 'var(--color-vanto-dark-text)' }}
                  />
                  <Bar dataKey="charge" fill="#3fb950" radius={[2, 2, 0, 0]} maxBarSize={40} isAnimationActive={false} />
                </BarChart>
              </ResponsiveContainer>
            </div>
          )}
        </div>
      </Section>

      <Section title={t('dashboard.yourSavingsSection')}>
        <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
          <TrendCard label={t('dashboard.savedToday')} value={money.formatCostPrecise(today?.customerSavingsUsd ?? 0)} trendPct={today?.savingsPct || undefined} />
          <TrendCard label={t('dashboard.savedThisMonth')} value={money.formatCostPrecise(month?.customerSavingsUsd ?? 0)} />
          <TrendCard label={t('dashboard.savedTotal')} value={money.formatCostPrecise(total?.customerSavingsUsd ?? 0)} />
          <TrendCard label={t('dashboard.tokensThisMonth')} value={compactCount(month?.tokensUsed ?? 0)} colour="neutral" />
        </div>
      </Section>

      <Section title={t('dashboard.costComparison')}>
        <div className={`${panel} flex flex-col gap-3`}>
          <CostBar label={t('dashboard.withoutQuorlan')} value={withoutQuorlan} max={max} suffix={t('dashboard.perMonthShort')} gradient="red" format={money.formatCostPrecise} />
          <CostBar
            label={t('dashboard.withQuorlan')}
            value={withQuorlan}
            max={max}
            suffix={t('dashboard.perMonthShort')}
            gradient="green"
            savingsPct={month?.savingsPct}
            format={money.formatCostPrecise}
          />
        </div>
      </Section>

      <Section title={t('dashboard.environmentImpact')}>
        <div className="grid grid-cols-2 gap-3 sm:grid-cols-3 lg:grid-cols-5" data-testid="environment-tiles">
          {tiles.map((x) => (
            <EnvironmentTile key={x.key} icon={x.icon} value={x.value} unit={x.unit} label={t(`dashboard.${x.key}`)} colour={x.colour} />
          ))}
        </div>
      </Section>

      <Section title={t('dashboard.spendOverview')}>
        <div className={`${panel} grid gap-3 sm:grid-cols-2`}>
          <div>
            <p className={`text-xs uppercase ${muted}`}>{t('dashboard.tokensToday')}</p>
            <p className="font-semibold">{`${compactCount(today?.tokensUsed ?? 0)} tokens`}</p>
            <p className="text-sm text-vanto-success">{money.formatCostPrecise(today?.customerSavingsUsd ?? 0)}</p>
          </div>
          <div>
            <p className={`text-xs uppercase ${muted}`}>{t('dashboard.thisMonth')}</p>
            <p className="font-semibold">{`${compactCount(month?.tokensUsed ?? 0)} tokens · ${month?.savingsPct ?? 0}% ${t('dashboard.savedSuffix')}`}</p>
            <p className="text-sm text-vanto-success">{`${money.formatCostPrecise(month?.customerSavingsUsd ?? 0)} ${t('dashboard.savedSuffix')}`}</p>
          </div>
        </div>
      </Section>

      <Section title={t('dashboard.recentTransactions')}>
        <RecentTransactions transactions={transactions} format={money.formatCostPrecise} />
      </Section>
    </main>
  );
}

function RecentTransactions({ transactions, format }: { transactions: Transactions; format: (usd: number) => string }) {
  const { t } = useI18n();
  if (transactions === null) return <p className={`text-sm ${muted}`}>…</p>;
  if ('error' in transactions) return <p className="text-sm text-vanto-danger">{t('dashboard.transactionsFetchError')}</p>;
  if (transactions.entries.length === 0) return <p className={`text-sm ${muted}`}>{t('dashboard.noTransactions')}</p>;
  const head = ['txTime', 'txApp', 'txModel', 'txTokens', 'txCompr', 'txCharge'];
  return (
    <div className={`${panel} overflow-x-auto p-0`}>
      <table className="w-full text-sm">
        <thead>
          <tr className={`text-left text-xs uppercase ${muted}`}>
            {head.map((h) => (
              <th key={h} className="px-3 py-2 font-semibold">
                {t(`dashboard.${h}`)}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {transactions.entries.map((e, i) => (
            <tr key={i} className="border-t border-vanto-light-border dark:border-vanto-dark-border">
              <td className="whitespace-nowrap px-3 py-1.5 font-mono">{transactionTime(e.timestamp)}</td>
              <td className="px-3 py-1.5">tvk</td>
              <td className="px-3 py-1.5">{e.model}</td>
              <td className="px-3 py-1.5 font-mono">{compactCount(transactionTokens(e))}</td>
              <td className="px-3 py-1.5 font-mono">{compressionPct(e)}%</td>
              <td className="whitespace-nowrap px-3 py-1.5 font-mono">{format(e.customer_charge_usd)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
