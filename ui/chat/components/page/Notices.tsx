// The strips above the chat's header: direct calls save nothing, and the
// balance is running out.
import { useEffect, useState } from 'react';
import { useNavigate } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import { useBillingSettings } from '../../../data/billing/billingSettings';
import { useSettingsStore } from '../../../data/settings/settingsStore';
import { useI18n } from '../../../shared/i18n/i18n';
import { bannerLevel, bannerShown, dismissalAfter } from './pageRules';

export function DirectModeNotice() {
  const { t } = useI18n();
  const show = useSettingsStore((s) => s.apiMode === 'own-key' && !s.useProxy);
  if (!show) return null;
  return (
    <div role="status" className="flex items-center gap-3 border-b border-vanto-warning/40 bg-vanto-warning/10 px-4 py-1.5 text-xs text-vanto-warning">
      <span className="min-w-0 flex-1">{t('chat.directModeNotice')}</span>
      <button
        type="button"
        className="shrink-0 rounded-md border border-vanto-warning/60 px-2 py-0.5 font-medium hover:bg-vanto-warning/20"
        onClick={() => useSettingsStore.getState().setUseProxy(true)}
      >
        {t('chat.directModeSwitchCta')}
      </button>
    </div>
  );
}

// Where the payment mode is switched; the app has no page of its own at "/api-settings".
export const SWITCH_PAYMENT_PATH = '/settings?tab=api-mode';

const LEVEL_STYLE = {
  empty: 'border-vanto-danger/40 bg-vanto-danger/10 text-vanto-danger',
  critical: 'border-vanto-danger/40 bg-vanto-danger/10 text-vanto-danger',
  low: 'border-vanto-warning/40 bg-vanto-warning/10 text-vanto-warning',
} as const;

export function LowBalanceBanner() {
  const { t } = useI18n();
  const navigate = useNavigate();
  const { balance, apiMode, useProxy } = useSettingsStore(
    useShallow((s) => ({ balance: s.creditBalance, apiMode: s.apiMode, useProxy: s.useProxy })),
  );
  const { lowBalanceWarnUsd: warn, lowBalanceCriticalUsd: critical } = useBillingSettings();
  const [dismissedAt, setDismissedAt] = useState<number | null>(null);

  useEffect(() => setDismissedAt((at) => dismissalAfter(at, balance, warn)), [balance, warn]);

  if (!bannerShown({ balance, warn, apiMode, useProxy, dismissedAt })) return null;
  const level = bannerLevel(balance, critical);
  return (
    <div role="alert" data-testid="low-balance-banner" data-level={level} className={`flex items-center gap-2 border-b px-4 py-1.5 text-xs ${LEVEL_STYLE[level]}`}>
      <span className="min-w-0 flex-1">{t(`lowBalance.${level}`)}</span>
      <button type="button" className="shrink-0 rounded-md bg-vanto-accent px-2 py-0.5 font-medium text-white hover:bg-vanto-accent2" onClick={() => navigate('/credit-balance')}>
        {t('lowBalance.buy')}
      </button>
      <button type="button" className="shrink-0 rounded-md border border-current px-2 py-0.5 hover:bg-current/10" onClick={() => navigate(SWITCH_PAYMENT_PATH)}>
        {t('lowBalance.switch')}
      </button>
      <button
        type="button"
        aria-label={t('lowBalance.dismiss')}
        title={t('lowBalance.dismiss')}
        className="shrink-0 rounded px-1 text-base leading-none hover:bg-current/10"
        onClick={() => setDismissedAt(balance)}
      >
        ×
      </button>
    </div>
  );
}
