import { useCallback, useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { getBillingSettings, peekBillingSettings, type BillingSettings } from '../../data/billing/billingSettings';
import { listProviderKeys } from '../../data/settings/providerKeysClient';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { openQuorlanUserLink, QUORLAN_PATHS } from '../../data/settings/siteLinks';
import { useI18n } from '../../shared/i18n/i18n';
import { putCustomerType, type CustomerTypeTarget } from '../api/accountSettings';
import { CheckIcon, TriangleAlertIcon } from '../icons';
import { buttonClass, Card, displayLocale, mutedClass, Notice, Pill, primaryButtonClass } from '../ui';
import { AutoTopupSettings } from './AutoTopupSettings';
import { BonusGrantsPanel, RoutingModeSelector, SavingsFormulaPanel, SavingsSplitPanel, savingsSplit } from './BillingPanels';

/** The discount as "−12.5%": at most four decimals, trailing zeros dropped. */
export function formatDiscount(pct: number): string {
  return `\u2212${Number(pct.toFixed(4)).toString()}%`;
}

interface SwitchResult {
  target: CustomerTypeTarget;
  hasActiveKey: boolean;
}

function EnterpriseDiscountBox() {
  const { t } = useI18n();
  const pct = useSettingsStore((s) => s.enterpriseDiscountPct);
  const reason = useSettingsStore((s) => s.enterpriseDiscountReason);
  const setAt = useSettingsStore((s) => s.enterpriseDiscountSetAt);
  const setAtDate = setAt ? new Date(setAt) : null;
  return (
    <Card title={t('billing.enterpriseDiscountTitle')}>
      {pct !== null && pct > 0 ? (
        <div className="space-y-1 text-sm">
          <p>
            {t('billing.enterpriseDiscountActive')}: <strong className="font-mono text-vanto-success">{formatDiscount(pct)}</strong>
          </p>
          {reason && <p className={mutedClass}>{t('billing.enterpriseDiscountReason')}: {reason}</p>}
          {setAtDate && !Number.isNaN(setAtDate.getTime()) && (
            <p className={mutedClass}>{t('billing.enterpriseDiscountSetAt')}: {setAtDate.toLocaleDateString(displayLocale())}</p>
          )}
          <p className={mutedClass}>{t('billing.enterpriseDiscountContact')}</p>
        </div>
      ) : (
        <div className="space-y-1 text-sm">
          <p>{t('billing.enterpriseDiscountNone')}</p>
          <p className={mutedClass}>{t('billing.enterpriseDiscountAvailable')}</p>
        </div>
      )}
    </Card>
  );
}

export function PaymentMethodSettings() {
  const { t } = useI18n();
  const navigate = useNavigate();
  const [billing, setBilling] = useState<BillingSettings>(peekBillingSettings);
  const [unavailable, setUnavailable] = useState(false);
  const [switching, setSwitching] = useState(false);
  const [saved, setSaved] = useState(false);
  const [error, setError] = useState('');
  const [result, setResult] = useState<SwitchResult | null>(null);
  const running = useRef(false);
  const live = useRef(true);

  const load = useCallback(async (force: boolean) => {
    try {
      const s = await getBillingSettings(force);
      if (!live.current) return;
      setBilling(s);
      setUnavailable(s.fetchedAt === 0);
    } catch {
      if (live.current) setUnavailable(true);
    }
  }, []);

  useEffect(() => {
    live.current = true;
    void load(false);
    return () => {
      live.current = false;
    };
  }, [load]);

  const switchTo = async (target: CustomerTypeTarget) => {
    if (running.current) return;
    running.current = true;
    setSwitching(true);
    setError('');
    setResult(null);
    try {
      if (!(await putCustomerType(target))) {
        if (live.current) setError(t('billing.paymentMethodError'));
        return;
      }
      useSettingsStore.getState().setApiMode(target === 'api' ? 'own-key' : 'vanto-credits');
      let hasActiveKey = false;
      if (target === 'api') {
        const keys = await listProviderKeys().catch(() => null);
        hasActiveKey = !!keys?.some((k) => k.active);
      }
      if (!live.current) return;
      setSaved(true);
      setResult({ target, hasActiveKey });
      await load(true);
    } finally {
      running.current = false;
      if (live.current) setSwitching(false);
    }
  };

  const isApi = billing.customerType === 'api';
  const [customerShare, makerShare] = savingsSplit(billing.savingsShareCustomer, billing.savingsShareQuorlan, true);

  return (
    <div className="space-y-4">
      {unavailable && (
        <Notice tone="warning">
          <TriangleAlertIcon className="mt-0.5 h-4 w-4" />
          <span className="flex-1">{t('billing.settingsUnavailable')}</span>
          <button type="button" className={buttonClass} onClick={() => void load(true)}>
            {t('billing.retryFetch')}
          </button>
        </Notice>
      )}
      <EnterpriseDiscountBox />
      <Card title={t('billing.activeChoiceLabel')}>
        <div className="space-y-2 text-sm" data-testid="payment-method">
          <div className="flex flex-wrap items-center gap-2">
            <Pill tone="accent">{t(isApi ? 'billing.activeChoiceApi' : 'billing.activeChoiceCredit')}</Pill>
            {saved && (
              <Pill tone="success">
                <CheckIcon className="h-3 w-3" />
                {t('billing.paymentMethodSaved')}
              </Pill>
            )}
          </div>
          <h3 className="font-medium">{t(isApi ? 'billing.apiCustomerHeader' : 'billing.creditCustomerHeader')}</h3>
          <p className={mutedClass}>{t(isApi ? 'billing.apiCustomerBody' : 'billing.creditCustomerBody')}</p>
          <button type="button" className={primaryButtonClass} disabled={switching} onClick={() => void switchTo(isApi ? 'credit' : 'api')}>
            {switching ? t('billing.paymentMethodSaving') : t(isApi ? 'billing.switchToCreditCta' : 'billing.switchToApiCta')}
          </button>
          {error && <p role="alert" className="text-vanto-danger">{error}</p>}
        </div>
      </Card>
      {result && <SwitchBanner result={result} onClose={() => setResult(null)} onNavigate={navigate} />}
      {isApi && <RoutingModeSelector />}
      <SavingsSplitPanel customer={customerShare} maker={makerShare} />
      <BonusGrantsPanel />
      <SavingsFormulaPanel />
      <AutoTopupSettings />
      <div className="flex flex-wrap gap-2">
        <button type="button" className={buttonClass} onClick={() => void openQuorlanUserLink(QUORLAN_PATHS.billing)}>
          {t('billing.buyCreditsLink')}
        </button>
        <button type="button" className={buttonClass} onClick={() => navigate('/analytics')}>
          {t('billing.viewUsage')}
        </button>
      </div>
    </div>
  );
}

function SwitchBanner({ result, onClose, onNavigate }: { result: SwitchResult; onClose: () => void; onNavigate: (to: string) => void }) {
  const { t } = useI18n();
  const balance = useSettingsStore((s) => s.creditBalance);
  const close = (
    <button type="button" className={buttonClass} onClick={onClose}>
      {t('common.close')}
    </button>
  );
  if (result.target === 'credit' && balance <= 0) {
    return (
      <Notice tone="warning">
        <div className="flex-1 space-y-2">
          <p className="font-medium">{t('billing.switchSuccessCreditEmpty')}</p>
          <p>{t('billing.switchEmptyHint')}</p>
          <div className="flex flex-wrap gap-2">
            <button type="button" className={primaryButtonClass} onClick={() => useSettingsStore.getState().setShowBuyCreditsModal(true, 'lowBalance')}>
              {t('billing.switchNextStepBuyCredits')}
            </button>
            {close}
          </div>
        </div>
      </Notice>
    );
  }
  const needsKey = result.target === 'api' && !result.hasActiveKey;
  return (
    <Notice tone="success">
      <div className="flex-1 space-y-2">
        <p className="font-medium">{t(result.target === 'api' ? 'billing.switchSuccessApi' : 'billing.switchSuccessCredit')}</p>
        <p className="text-vanto-light-text dark:text-vanto-dark-text">{t(needsKey ? 'billing.switchNextStepAddKeyHint' : 'billing.switchNextStepGenericHint')}</p>
        <div className="flex flex-wrap gap-2">
          {needsKey && (
            <button type="button" className={primaryButtonClass} onClick={() => onNavigate('/my-api-keys')}>
              {t('billing.switchNextStepAddKey')}
            </button>
          )}
          <button type="button" className={buttonClass} onClick={() => onNavigate('/chat')}>
            {t('billing.switchNextStepGoChat')}
          </button>
          {close}
        </div>
      </div>
    </Notice>
  );
}
