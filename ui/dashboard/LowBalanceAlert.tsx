// The bordered alert of a balance under the critical threshold.
import { useSettingsStore } from '../data/settings/settingsStore';
import { useI18n } from '../shared/i18n/i18n';
import { WarningIcon } from './icons';

/** Shown by the dashboard when 0 ≤ balance < critical, by the credit-balance page whenever its tone is danger. */
export function showsLowBalanceAlert(balance: number, critical: number | null): boolean {
  return critical !== null && balance >= 0 && balance < critical;
}

export function LowBalanceAlert({ balance, reason }: { balance: number; reason: 'lowBalance' | 'userInitiated' }) {
  const { t } = useI18n();
  const openBuy = useSettingsStore((s) => s.setShowBuyCreditsModal);
  const empty = balance <= 0;
  const cls = empty ? 'border-vanto-danger bg-vanto-danger/10 text-vanto-danger' : 'border-vanto-warning bg-vanto-warning/10 text-vanto-warning';
  return (
    <div role="alert" className={`mt-4 flex flex-wrap items-center gap-3 rounded-xl border p-4 ${cls}`}>
      <WarningIcon className="h-5 w-5" />
      <div className="min-w-0 flex-1">
        <p className="font-semibold">{t(empty ? 'creditBalancePage.emptyAlertTitle' : 'creditBalancePage.criticalAlertTitle')}</p>
        <p className="text-sm">{t(empty ? 'creditBalancePage.emptyAlertBody' : 'creditBalancePage.criticalAlertBody')}</p>
      </div>
      <button
        type="button"
        className="rounded-lg bg-vanto-danger px-3 py-1.5 text-sm font-semibold text-vanto-light-bg hover:bg-vanto-danger/85"
        onClick={() => openBuy(true, reason)}
      >
        {t('creditBalancePage.buyNowCta')}
      </button>
    </div>
  );
}
