import { useEffect, useState } from 'react';
import { getBillingSettings, peekBillingSettings, type BillingSettings } from '../../data/billing/billingSettings';
import { useCurrency } from '../../shared/display/currency';
import { fill, useI18n } from '../../shared/i18n/i18n';
import { fetchAutoTopup, putAutoTopup, type AutoTopupResult, type AutoTopupState } from '../api/accountSettings';
import { Card, mutedClass, primaryButtonClass, buttonClass } from '../ui';

/** The amount that starts a top-up: the account's own, else the billing terms' default. */
export function autoTopupTrigger(state: AutoTopupState, billing: Pick<BillingSettings, 'autotopupTriggerUsd'>): number {
  if (state.triggerUsd > 0) return state.triggerUsd;
  console.warn(
    `[AutoTopupSettings] RO1 returned non-positive triggerUsd=${state.triggerUsd}; using billing-settings default ${billing.autotopupTriggerUsd}`,
  );
  return billing.autotopupTriggerUsd;
}

/** The one error line of a failed change, by the rules' order. */
export function autoTopupErrorText(result: AutoTopupResult, t: (key: string) => string): string {
  if (result.error === 'no_prior_purchase') return t('billing.autoTopup.errorNoPriorPurchase');
  if (result.error === 'no_token' || result.status === 401) return t('billing.autoTopup.errorAuth');
  if (result.status === 404) return t('billing.autoTopup.errorEndpointMissing');
  if (result.error === 'network' || result.status === 0) return t('billing.autoTopup.errorNetwork');
  if (result.message) return result.message;
  return `${t('billing.autoTopup.error')} (HTTP ${result.status})`;
}

export function AutoTopupSettings() {
  const { t } = useI18n();
  const { formatCostPrecise } = useCurrency();
  const [billing, setBilling] = useState(peekBillingSettings);
  const [state, setState] = useState<AutoTopupState | null>(null);
  const [trigger, setTrigger] = useState<number | null>(null);
  const [gone, setGone] = useState(false);
  const [saving, setSaving] = useState(false);
  const [notice, setNotice] = useState<{ ok: boolean; text: string } | null>(null);

  useEffect(() => {
    let live = true;
    Promise.all([fetchAutoTopup(), getBillingSettings()]).then(
      ([s, terms]) => {
        if (!live) return;
        if (!s) return setGone(true);
        setBilling(terms);
        setState(s);
        setTrigger(autoTopupTrigger(s, terms));
      },
      () => live && setGone(true),
    );
    return () => {
      live = false;
    };
  }, []);

  if (gone) return null;

  const toggle = async () => {
    if (!state || saving) return;
    setSaving(true);
    setNotice(null);
    const result = await putAutoTopup(!state.enabled);
    setSaving(false);
    if (result.ok) {
      setState({ ...state, enabled: !state.enabled });
      setNotice({ ok: true, text: t('billing.autoTopup.saved') });
    } else {
      setNotice({ ok: false, text: autoTopupErrorText(result, t) });
    }
  };

  const amount = billing.autotopupAmountUsd;
  const triggerText = trigger === null ? '—' : formatCostPrecise(trigger);
  const desc = fill(fill(t('billing.autoTopup.desc'), '${trigger}', triggerText), '${amount}', formatCostPrecise(amount));

  return (
    <Card title={t('billing.autoTopup.title')}>
      <div data-testid="auto-topup" className="space-y-3 text-sm">
        <p className={mutedClass}>{desc}</p>
        <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1">
          <dt className={mutedClass}>{t('billing.autoTopup.triggerLabel')}</dt>
          <dd className="font-mono">{triggerText}</dd>
          <dt className={mutedClass}>{t('billing.autoTopup.amountLabel')}</dt>
          <dd className="font-mono">{formatCostPrecise(amount)}</dd>
        </dl>
        <div className="flex flex-wrap items-center gap-3">
          <span className={state?.enabled ? 'text-vanto-success' : mutedClass}>
            {state ? t(state.enabled ? 'billing.autoTopup.enabled' : 'billing.autoTopup.disabled') : ''}
          </span>
          <button type="button" className={state?.enabled ? buttonClass : primaryButtonClass} disabled={!state || saving} onClick={() => void toggle()}>
            {t(state?.enabled ? 'billing.autoTopup.toggleOff' : 'billing.autoTopup.toggleOn')}
          </button>
          {notice && (
            <span role={notice.ok ? 'status' : 'alert'} className={notice.ok ? 'text-vanto-success' : 'text-vanto-danger'}>
              {notice.text}
            </span>
          )}
        </div>
      </div>
    </Card>
  );
}
