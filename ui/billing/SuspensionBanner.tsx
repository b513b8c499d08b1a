import { useNavigate } from 'react-router';
import type { AccountStatus } from '../data/billing/accountStatus';
import { useAccountStatus } from '../data/billing/accountStatus';
import { useBillingSettings, type BillingSettings } from '../data/billing/billingSettings';
import { useCurrency } from '../shared/display/currency';
import { useI18n, fill } from '../shared/i18n/i18n';
import { StopIcon, WarningIcon } from './icons';

export interface SuspensionNotice {
  severity: 'warning' | 'suspended' | 'collections';
  titleKey: string;
  bodyKey: string;
  thresholdUsd: number;
  days: number;
}

/** Which notice the account's arrears call for, if any. */
export function suspensionNotice(status: AccountStatus | null, b: BillingSettings): SuspensionNotice | null {
  if (!status) return null;
  if (status.arrearsUsd <= 0 && !status.suspended && !status.inCollections) return null;
  const isNew = status.accountAgeDays < b.newAccountAgeDays;
  if (status.inCollections) {
    return { severity: 'collections', titleKey: 'billing.suspension.estCollectTitle', bodyKey: 'billing.suspension.estCollectBody',
      thresholdUsd: b.estAccountCollectUsd, days: b.estAccountCollectDays };
  }
  const thresholdUsd = isNew ? b.newAccountSuspendUsd : b.estAccountSuspendUsd;
  const days = isNew ? b.newAccountSuspendDays : b.estAccountSuspendDays;
  const kind = isNew ? 'new' : 'est';
  if (status.suspended) {
    return { severity: 'suspended', titleKey: `billing.suspension.${kind}SuspendedTitle`, bodyKey: `billing.suspension.${kind}SuspendedBody`, thresholdUsd, days };
  }
  if (status.arrearsUsd < 0.5 * thresholdUsd) return null;
  return { severity: 'warning', titleKey: `billing.suspension.${kind}WarnTitle`, bodyKey: `billing.suspension.${kind}WarnBody`, thresholdUsd, days };
}

export function SuspensionBanner() {
  const { t } = useI18n();
  const { formatCostPrecise } = useCurrency();
  const navigate = useNavigate();
  const notice = suspensionNotice(useAccountStatus(), useBillingSettings());
  if (!notice) return null;
  const warning = notice.severity === 'warning';
  const colours = warning
    ? 'border-vanto-warning/40 bg-vanto-warning/15 text-vanto-warning'
    : 'border-vanto-danger/40 bg-vanto-danger/15 text-vanto-danger';
  const body = fill(fill(t(notice.bodyKey), '${amount}', formatCostPrecise(notice.thresholdUsd)), '{days}', String(notice.days));
  return (
    <div role="alert" data-severity={notice.severity} className={`flex items-center gap-3 border-b px-4 py-2 text-sm ${colours}`}>
      {warning ? <WarningIcon /> : <StopIcon />}
      <div className="flex-1">
        <span className="font-semibold">{t(notice.titleKey)}</span> <span>{body}</span>
      </div>
      <button type="button" onClick={() => navigate('/credit-balance')}
        className="rounded border border-current/50 px-2 py-0.5 font-semibold hover:bg-current/10">
        {t('billing.suspension.payNow')}
      </button>
    </div>
  );
}
