// The small widgets above the message list: the balance, what this
// conversation saved, and the account's environmental savings.
import { useRef } from 'react';
import { useNavigate } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import type { ChatMessage } from '../../../data/chatRecords';
import { balanceTone, toneBalance, useBillingSettings } from '../../../data/billing/billingSettings';
import { getDashboardSnapshot } from '../../../data/billing/dashboardSnapshot';
import { useSettingsStore } from '../../../data/settings/settingsStore';
import { useCurrency } from '../../../shared/display/currency';
import { useI18n } from '../../../shared/i18n/i18n';
import { useChatStore } from '../../stores/chatStore';
import { conversationSavings, grouped, type ConversationSavings } from './pageRules';
import { useAccountFigures } from './useAccountFigures';

const muted = 'text-vanto-light-muted dark:text-vanto-dark-muted';
const TONE_TEXT = { danger: 'text-vanto-danger', warning: 'text-vanto-warning', success: 'text-vanto-success' } as const;

export function BalanceChip() {
  const { t } = useI18n();
  const { formatCostPrecise } = useCurrency();
  const navigate = useNavigate();
  const { connected, creditBalance, totalAvailableUsd } = useSettingsStore(
    useShallow((s) => ({ connected: s.isConnectedToQuorlan, creditBalance: s.creditBalance, totalAvailableUsd: s.totalAvailableUsd })),
  );
  const billing = useBillingSettings();
  if (!connected) return null;
  const tone = TONE_TEXT[balanceTone(toneBalance({ creditBalance, totalAvailableUsd }), billing.lowBalanceCriticalUsd, billing.lowBalanceWarnUsd)];
  return (
    <button
      type="button"
      data-testid="balance-chip"
      title={t('titleBar.balanceTooltip')}
      className="flex shrink-0 items-center gap-1 rounded-md px-1.5 py-0.5 text-xs whitespace-nowrap hover:bg-vanto-accent/10"
      onClick={() => navigate('/credit-balance')}
    >
      <svg aria-hidden="true" viewBox="0 0 24 24" width="14" height="14" fill="none" stroke="currentColor" strokeWidth="2" className={`shrink-0 ${tone}`}>
        <rect x="2" y="6" width="20" height="13" rx="2" />
        <path d="M2 10h20M16 15h2" />
      </svg>
      <span className={muted}>{t('titleBar.balanceLabel')}:</span>
      <span className={`font-medium whitespace-nowrap ${tone}`}>{formatCostPrecise(creditBalance)}</span>
    </button>
  );
}

const NO_SAVINGS = conversationSavings([]);

interface SavingsOf {
  messages: readonly ChatMessage[];
  conversationId: string | null;
  figures: ConversationSavings;
}

/**
 * The open conversation's figures, summed once per change of the message
 * list. The strip selects the three numbers, so a streamed chunk, which
 * changes no figure, renders nothing here.
 */
function useConversationSavings(): ConversationSavings {
  const last = useRef<SavingsOf | null>(null);
  return useChatStore(
    useShallow((s) => {
      // Summed over the whole conversation only: its newest rows alone would show a passing wrong figure.
      if (s.olderHistory !== null) return NO_SAVINGS;
      const held = last.current;
      if (held?.messages === s.messages && held.conversationId === s.activeConversationId) return held.figures;
      const id = s.activeConversationId;
      const figures = conversationSavings(id === null ? s.messages : s.messages.filter((m) => m.convId === id));
      last.current = { messages: s.messages, conversationId: id, figures };
      return figures;
    }),
  );
}

export function ConversationSavingsStrip() {
  const { t } = useI18n();
  const { formatCostPrecise } = useCurrency();
  const { apiMode, useProxy } = useSettingsStore(useShallow((s) => ({ apiMode: s.apiMode, useProxy: s.useProxy })));
  const { tokens, savings, multiplier } = useConversationSavings();

  if (apiMode !== 'vanto-credits' && !useProxy) {
    return (
      <div className="flex min-w-0 items-center gap-2 text-xs text-vanto-warning" data-testid="savings-strip">
        <span className="truncate">{t('chat.proxyDisabled')}</span>
        <button type="button" className="shrink-0 underline hover:text-vanto-accent" onClick={() => useSettingsStore.getState().setApiMode('vanto-credits')}>
          {t('chat.enableProxy')}
        </button>
      </div>
    );
  }

  const parts = [`+${grouped(tokens)} ${t('chat.savingsInConv')}`, `${formatCostPrecise(savings)} ${t('chat.costInConv')}`];
  if (multiplier !== null) parts.push(`${t('chat.multiplierLabel')} ${multiplier.toFixed(2)}× ${t('chat.multiplierLonger')}`);
  // Inline, not flex, so a narrow window ends the line with an ellipsis; the whole line is its tooltip.
  return (
    <div className="min-w-0 truncate text-right text-xs" data-testid="savings-strip" title={parts.join(' | ')}>
      <span className="font-medium text-vanto-success">+{grouped(tokens)}</span> <span className={muted}>{t('chat.savingsInConv')}</span>
      <span className={`${muted} px-1.5`} aria-hidden="true">|</span>
      <span className="font-medium text-vanto-success">{formatCostPrecise(savings)}</span> <span className={muted}>{t('chat.costInConv')}</span>
      {multiplier !== null && (
        <>
          <span className={`${muted} px-1.5`} aria-hidden="true">|</span>
          <span className={muted}>{t('chat.multiplierLabel')}</span>{' '}
          <span className="font-medium text-vanto-accent" title={t('chat.multiplierTooltip')} data-testid="multiplier">
            {multiplier.toFixed(2)}×
          </span>{' '}
          <span className={muted}>{t('chat.multiplierLonger')}</span>
        </>
      )}
    </div>
  );
}

// The palette has no purple; the second accent stands in for it.
const FIGURES = [
  { label: 'chat.envEnergy', unit: 'chat.envKwh', decimals: 3, colour: 'text-vanto-warning', value: (e: Environment) => e.energyKwh },
  { label: 'chat.envWater', unit: 'chat.envLiters', decimals: 3, colour: 'text-vanto-accent', value: (e: Environment) => e.waterLiters },
  { label: 'chat.envCo2', unit: 'chat.envGrams', decimals: 1, colour: 'text-vanto-success', value: (e: Environment) => e.co2Kg * 1000 },
  { label: 'chat.envCpu', unit: 'chat.envSeconds', decimals: 1, colour: 'text-vanto-accent2', value: (e: Environment) => e.gpuHours * 3600 },
] as const;

interface Environment {
  energyKwh: number;
  co2Kg: number;
  waterLiters: number;
  gpuHours: number;
}

async function loadEnvironment(): Promise<{ environment: Environment; used: boolean }> {
  const snapshot = await getDashboardSnapshot();
  return { environment: snapshot.environment, used: snapshot.billing.total.tokensUsed > 0 };
}

export function EnvironmentStrip() {
  const { t } = useI18n();
  const figures = useAccountFigures(loadEnvironment, { manualRefresh: true, hasData: (f) => f.used });
  const summary = t('chat.totalSavedShort');
  return (
    <div className="flex min-w-0 items-center gap-2 overflow-hidden text-xs whitespace-nowrap" data-testid="environment-strip">
      <span className={`shrink-0 ${muted}`}>{summary}:</span>
      {FIGURES.map((f) => {
        const data = figures?.used ? figures.environment : null;
        const shown = data ? f.value(data).toFixed(f.decimals) : '—';
        const unit = data ? ` ${t(f.unit)}` : '';
        return (
          <span
            key={f.label}
            className="shrink-0"
            title={`${t(f.label)}: ${shown}${unit} ${t('chat.envSaved')} (${summary.toLowerCase()})`}
          >
            <span className={muted}>{t(f.label)} </span>
            <span className={`font-medium ${f.colour}`}>
              {shown}
              {unit}
            </span>
          </span>
        );
      })}
    </div>
  );
}
