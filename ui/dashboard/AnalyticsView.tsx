// Tokens and money saved over a period: the server's figures first, the
// local messages when the server has none.
import { useEffect, useMemo, useRef, useState } from 'react';
import { Bar, BarChart, CartesianGrid, Line, LineChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { getBillingHistory, type UsageHistory } from '../data/billing/usageHistory';
import { useCurrency } from '../shared/display/currency';
import { useI18n } from '../shared/i18n/i18n';
import {
  analyticsFigures,
  compressionPoints,
  integrityFlags,
  messagesInPeriod,
  PERIOD_DAYS,
  topConversations,
  type AnalyticsPeriod,
} from './analyticsFigures';
import type { ChatFigures } from './chatFigures';
import { muted, Notice, panel } from './cards';
import { DAY_MS, formatInt, numberLocale, utcDay } from './numbers';
import { ScalingProofChart } from './ScalingProofChart';

const PERIODS: [AnalyticsPeriod, string][] = [
  ['7d', 'analytics.period7d'],
  ['30d', 'analytics.period30d'],
  ['all', 'analytics.periodAll'],
];

const axisTick = { fontSize: 11, fill: 'currentColor' };
const tooltipStyle = { background: 'var(--color-vanto-dark-surface)', border: 'none', color: 'var(--color-vanto-dark-text)' };

export function AnalyticsView({ chat }: { chat: ChatFigures }) {
  const { t, language } = useI18n();
  const money = useCurrency();
  const [period, setPeriod] = useState<AnalyticsPeriod>('all');
  const [history, setHistory] = useState<UsageHistory | null>(null);
  const [syncedAt, setSyncedAt] = useState<Date | null>(null);
  const [syncing, setSyncing] = useState(true);
  const [fetchError, setFetchError] = useState(false);
  const latest = useRef(0);

  useEffect(() => {
    const run = ++latest.current;
    const now = Date.now();
    setSyncing(true);
    getBillingHistory(utcDay(now - PERIOD_DAYS[period] * DAY_MS), utcDay(now), 500)
      .catch(() => null)
      .then((h) => {
        if (run !== latest.current) return;
        setHistory(h);
        setFetchError(h === null);
        if (h) setSyncedAt(new Date());
        setSyncing(false);
      });
    return () => {
      // Leaving the page drops a late answer too.
      latest.current++;
    };
  }, [period]);

  const local = useMemo(() => messagesInPeriod(chat.messages, period), [chat.messages, period]);
  const figures = useMemo(() => analyticsFigures(history, local), [history, local]);
  const integrity = integrityFlags(history);

  useEffect(() => {
    if (!history) return;
    if (integrity.sum) console.warn('[Analytics] integrity: sum_ok false, drift', history.summary.integrity?.sum_drift_usd);
    if (integrity.tokens) console.warn('[Analytics] integrity: tokens_ok false');
    const drift = figures.customerSavings + figures.quorlanShare - figures.grossSavings;
    if (figures.grossSavings > 0 && Math.abs(drift) > 0.01) {
      console.warn(
        `[Analytics] savings split drift: customer ${figures.customerSavings.toFixed(6)} + share ${figures.quorlanShare.toFixed(6)}` +
          ` vs gross ${figures.grossSavings.toFixed(6)} (drift ${drift.toFixed(6)})`,
      );
    }
  }, [history, figures, integrity.sum, integrity.tokens]);

  const compression = compressionPoints(local, period, chat.memoryPoints);
  const top = topConversations(chat.conversations, local);
  const locale = numberLocale(language);

  return (
    <main className="h-full overflow-y-auto p-6" data-testid="analytics-view">
      <div className="flex flex-wrap items-baseline gap-3">
        <h1 className="text-2xl font-semibold">{t('analytics.title')}</h1>
        <span className={`text-xs ${muted}`}>
          {syncing ? t('analytics.syncing') : syncedAt ? `${t('profile.lastSynced')} ${syncedAt.toLocaleTimeString(locale)}` : ''}
        </span>
      </div>
      {fetchError && !history && <Notice tone="warning">{t('analytics.fetchError')}</Notice>}
      {(integrity.sum || integrity.tokens) && (
        <Notice tone="warning">
          {`⚠ ${t('analytics.integrityWarning')}`}
          {integrity.sum && ` ${t('analytics.integritySumDrift')}`}
          {integrity.tokens && ` · ${t('analytics.integrityTokenDrift')}`}
        </Notice>
      )}
      <div className="mt-4 flex flex-wrap gap-2" role="group">
        {PERIODS.map(([p, key]) => (
          <button
            key={p}
            type="button"
            aria-pressed={p === period}
            onClick={() => setPeriod(p)}
            className={`rounded-lg px-3 py-1.5 text-sm ${
              p === period ? 'bg-vanto-accent font-semibold text-vanto-dark-bg' : 'border border-vanto-light-border dark:border-vanto-dark-border'
            }`}
          >
            {t(key)}
          </button>
        ))}
      </div>

      <ScalingProofChart chat={chat} />

      <div className="mt-4 grid grid-cols-1 gap-3 md:grid-cols-3">
        <BigCard title={t('analytics.totalSpent')} value={money.formatCostPrecise(figures.spent)} note={t('analytics.totalSpentNote')} tone="text-vanto-accent" />
        <BigCard title={t('analytics.yourSavingsTitle')} value={money.formatCostPrecise(figures.customerSavings)} note={t('analytics.yourSavingsNote')} tone="text-vanto-success" />
        <BigCard title={t('analytics.quorlanShareTitle')} value={money.formatCostPrecise(figures.quorlanShare)} note={t('analytics.quorlanShareNote')} tone="text-vanto-warning" />
      </div>
      <div className="mt-3 grid grid-cols-1 gap-3 sm:grid-cols-3">
        <SmallCard title={t('analytics.totalTokensSaved')} value={formatInt(figures.tokensSaved, locale)} />
        <SmallCard title={t('analytics.grossSavings')} value={money.formatCostPrecise(figures.grossSavings)} note={t('analytics.grossSavingsNote')} />
        <SmallCard title={t('analytics.avgRecallPerTurn')} value={figures.avgRecall} />
      </div>

      <div className="mt-4 grid grid-cols-1 gap-3 lg:grid-cols-2">
        <div className={panel}>
          <h2 className="mb-2 font-semibold">{t('analytics.compressionOverTime')}</h2>
          {compression.length < 2 ? (
            <p className={`py-8 text-center text-sm ${muted}`}>{t('analytics.needMoreData')}</p>
          ) : (
            <ResponsiveContainer width="100%" height={200}>
              <LineChart data={compression} margin={{ top: 8, right: 8, bottom: 16, left: 0 }}>
                <CartesianGrid strokeDasharray="3 3" stroke="currentColor" strokeOpacity={0.15} />
                <XAxis dataKey="x" tick={axisTick} stroke="currentColor" strokeOpacity={0.4} label={{ value: 'Turn', position: 'insideBottom', offset: -8, fontSize: 11, fill: 'currentColor' }} />
                <YAxis tick={axisTick} stroke="currentColor" strokeOpacity={0.4} width={40} label={{ value: '%', angle: -90, position: 'insideLeft', fontSize: 11, fill: 'currentColor' }} />
                <Tooltip contentStyle={tooltipStyle} />
                <Line dataKey="y" name="%" stroke="#00b4d8" strokeWidth={2} isAnimationActive={false} />
              </LineChart>
            </ResponsiveContainer>
          )}
        </div>
        <div className={panel}>
          <h2 className="mb-2 font-semibold">{t('analytics.topConversations')}</h2>
          {top.length === 0 ? (
            <p className={`py-8 text-center text-sm ${muted}`}>{t('analytics.needMoreData')}</p>
          ) : (
            <ResponsiveContainer width="100%" height={200}>
              <BarChart data={top} margin={{ top: 8, right: 8, bottom: 24, left: 0 }}>
                <CartesianGrid strokeDasharray="3 3" stroke="currentColor" strokeOpacity={0.15} vertical={false} />
                <XAxis dataKey="name" tick={axisTick} angle={-15} textAnchor="end" interval={0} stroke="currentColor" strokeOpacity={0.4} />
                <YAxis tick={axisTick} stroke="currentColor" strokeOpacity={0.4} width={32} allowDecimals={false} />
                <Tooltip
                  contentStyle={tooltipStyle}
                  labelFormatter={(_label, payload) => String(payload?.[0]?.payload?.title ?? '')}
                  formatter={(v) => [String(v), t('analytics.messages')]}
                />
                <Bar dataKey="count" fill="#00b4d8" radius={[4, 4, 0, 0]} isAnimationActive={false} />
              </BarChart>
            </ResponsiveContainer>
          )}
        </div>
      </div>
    </main>
  );
}

function BigCard({ title, value, note, tone }: { title: string; value: string; note: string; tone: string }) {
  return (
    <div className={panel}>
      <p className={`text-xs font-semibold uppercase tracking-wide ${muted}`}>{title}</p>
      <p className={`mt-1 wrap-anywhere text-2xl font-bold ${tone}`}>{value}</p>
      <p className={`mt-1 text-xs ${muted}`}>{note}</p>
    </div>
  );
}

function SmallCard({ title, value, note }: { title: string; value: string; note?: string }) {
  return (
    <div className={panel}>
      <p className={`text-xs ${muted}`}>{title}</p>
      <p className="mt-1 wrap-anywhere text-lg font-semibold">{value}</p>
      {note && <p className={`text-xs ${muted}`}>{note}</p>}
    </div>
  );
}
