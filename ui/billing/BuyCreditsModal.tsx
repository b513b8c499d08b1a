import { useCallback, useState } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { balanceTone, useBillingSettings } from '../data/billing/billingSettings';
import { createCheckout } from '../data/billing/credits';
import { useSettingsStore } from '../data/settings/settingsStore';
import { openExternal, openQuorlanUserLink, QUORLAN_PATHS } from '../data/settings/siteLinks';
import { formatUsdAmount } from '../shared/display/usdAmount';
import { useI18n, fill } from '../shared/i18n/i18n';
import { amountWarning, CREDIT_PRESETS_USD, isHttpsUrl, MAX_PURCHASE_USD, readAmount } from './buyAmount';
import { buttonClass, Dialog } from './Dialog';
import { WarningIcon } from './icons';

type Phase = 'picker' | 'processing' | 'error';

const TONE_CLASS = { danger: 'text-vanto-danger', warning: 'text-vanto-warning', neutral: '' } as const;

export function BuyCreditsModal() {
  const { t } = useI18n();
  const { open, reason, balance, firstPurchaseAt, setOpen } = useSettingsStore(
    useShallow((s) => ({
      open: s.showBuyCreditsModal,
      reason: s.buyCreditsReason,
      balance: s.creditBalance,
      firstPurchaseAt: s.firstPurchaseAt,
      setOpen: s.setShowBuyCreditsModal,
    })),
  );
  const billing = useBillingSettings();
  const [preset, setPreset] = useState(10);
  const [field, setField] = useState('');
  const [phase, setPhase] = useState<Phase>('picker');
  const [error, setError] = useState('');

  const close = useCallback(() => {
    setOpen(false);
    setPreset(10);
    setField('');
    setPhase('picker');
    setError('');
  }, [setOpen]);

  if (!open) return null;

  const lowLevel = reason === 'lowBalance';
  const tone = balanceTone(balance, billing.lowBalanceCriticalUsd, billing.lowBalanceWarnUsd);
  const balanceClass = TONE_CLASS[lowLevel || tone === 'danger' ? 'danger' : tone === 'warning' ? 'warning' : 'neutral'];
  const amount = readAmount(field, preset);
  const warning = amountWarning(amount, billing.minCreditPurchaseUsd);
  const warningText =
    warning === 'nonPositive' ? t('buyCredits.nonPositiveWarn')
    : warning === 'max' ? t('buyCredits.maxWarn').replace('${amount}', formatUsdAmount(MAX_PURCHASE_USD))
    : warning === 'min' ? t('buyCredits.minWarn').replace('${amount}', formatUsdAmount(billing.minCreditPurchaseUsd))
    : '';
  const processing = phase === 'processing';
  const canCheckout = !Number.isNaN(amount) && warning === null && !processing;

  const checkout = async () => {
    setPhase('processing');
    setError('');
    const result = await createCheckout(amount);
    if (result.ok && isHttpsUrl(result.url)) {
      void openExternal(result.url);
      close();
    } else if (!result.ok && result.code === 'endpoint_missing') {
      void openQuorlanUserLink(QUORLAN_PATHS.billing);
      close();
    } else if (!useSettingsStore.getState().showBuyCreditsModal) {
      // Closed while the request ran: the next opening starts at the picker.
      setPhase('picker');
    } else {
      if (result.ok) console.warn('[buyCredits] refusing a checkout address that is not https:', result.url.slice(0, 60));
      setPhase('error');
      setError((!result.ok && result.message) || t('buyCredits.error'));
    }
  };

  return (
    <Dialog labelledBy="buy-credits-title" onClose={close} escapeCloses={!processing}>
      <div className="rounded-lg bg-vanto-light-surface px-3 py-2 text-sm dark:bg-vanto-dark-bg">
        <span className="text-vanto-light-muted dark:text-vanto-dark-muted">{t('settings.creditBalance')}: </span>
        <span data-testid="buy-credits-balance" className={`font-mono font-semibold ${balanceClass}`}>{formatUsdAmount(balance)}</span>
      </div>
      <h2 id="buy-credits-title" className="mt-4 text-lg font-semibold">{t('buyCredits.title')}</h2>
      <p className={`mt-1 flex items-start gap-2 text-sm ${lowLevel ? 'text-vanto-warning' : 'text-vanto-light-muted dark:text-vanto-dark-muted'}`}>
        {lowLevel && <WarningIcon className="mt-0.5 h-4 w-4" />}
        {t(lowLevel ? 'buyCredits.subtitleLowBalance' : 'buyCredits.subtitleNeutral')}
      </p>
      {firstPurchaseAt === null && balance > 0 && (
        <p className="mt-3 rounded-lg border border-vanto-accent/40 bg-vanto-accent/10 px-3 py-2 text-xs">
          {fill(t('buyCredits.loseBonusWarning'), '{amount}', formatUsdAmount(balance))}
        </p>
      )}
      <p className="mt-4 text-sm font-medium">{t('buyCredits.selectAmount')}</p>
      <div className="mt-2 grid grid-cols-5 gap-2">
        {CREDIT_PRESETS_USD.map((p) => (
          <button key={p} type="button" aria-pressed={field.trim() === '' && preset === p}
            onClick={() => {
              setPreset(p);
              setField('');
            }}
            className={`rounded-lg border px-2 py-2 text-sm font-semibold ${field.trim() === '' && preset === p ? 'border-vanto-accent bg-vanto-accent/15 text-vanto-accent' : 'border-vanto-light-border dark:border-vanto-dark-border'}`}>
            ${p}
          </button>
        ))}
      </div>
      <label className="mt-3 block text-sm">
        {t('buyCredits.customLabel')}
        <input type="text" inputMode="decimal" value={field} placeholder={t('buyCredits.customPlaceholder')}
          onChange={(e) => setField(e.target.value)}
          className="mt-1 w-full rounded-lg border border-vanto-light-border bg-transparent px-3 py-2 dark:border-vanto-dark-border" />
      </label>
      {warningText && <p role="alert" className="mt-1 text-xs text-vanto-warning">{warningText}</p>}
      <div className="mt-4 rounded-lg bg-vanto-light-surface p-3 text-xs dark:bg-vanto-dark-bg">
        <p className="font-semibold">{t('chat.creditsStretchHeader')}</p>
        <p className="mt-1 text-vanto-light-muted dark:text-vanto-dark-muted">{t('chat.creditsStretchBody')}</p>
      </div>
      {phase === 'error' && <p role="alert" className="mt-3 text-sm text-vanto-danger">{error}</p>}
      <div className="mt-5 flex justify-end gap-2">
        <button type="button" disabled={processing} onClick={close} className={buttonClass.plain}>{t('buyCredits.cancel')}</button>
        <button type="button" disabled={!canCheckout} onClick={() => void checkout()} className={buttonClass.primary}>
          {processing ? t('buyCredits.processing') : t('buyCredits.openCheckout')}
        </button>
      </div>
    </Dialog>
  );
}
