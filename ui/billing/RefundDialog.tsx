import { useCallback, useState } from 'react';
import { fetchProfile } from '../data/auth/profile';
import { requestRefund, type RefundResult } from '../data/billing/credits';
import { useSettingsStore } from '../data/settings/settingsStore';
import { formatUsdAmount } from '../shared/display/usdAmount';
import { useI18n } from '../shared/i18n/i18n';
import { buttonClass, Dialog } from './Dialog';

type Phase = 'closed' | 'confirm' | 'processing' | 'success' | 'error';

const ERROR_KEYS: Partial<Record<string, string>> = {
  expired: 'billing.refund.errorExpired',
  used: 'billing.refund.errorUsed',
  endpoint_missing: 'billing.refund.error',
};

export function refundErrorText(result: Extract<RefundResult, { ok: false }>, t: (key: string) => string): string {
  const key = ERROR_KEYS[result.code];
  if (key) return t(key);
  return result.message || t('billing.refund.error');
}

export function RefundDialog() {
  const { t } = useI18n();
  const balance = useSettingsStore((s) => s.creditBalance);
  const bonus = useSettingsStore((s) => s.bonusRemainingUsd);
  const [phase, setPhase] = useState<Phase>('closed');
  const [message, setMessage] = useState('');
  const [refunded, setRefunded] = useState(0);
  const refundable = Math.max(0, balance - bonus);

  const close = useCallback(() => setPhase('closed'), []);

  const confirm = async () => {
    setPhase('processing');
    const result = await requestRefund();
    if (!result.ok) {
      setMessage(refundErrorText(result, t));
      setPhase('error');
      return;
    }
    const profile = await fetchProfile();
    const store = useSettingsStore.getState();
    store.setCreditBalance(profile ? profile.creditBalance : Math.max(0, store.creditBalance - result.amountUsd));
    setRefunded(result.amountUsd);
    setPhase('success');
  };

  return (
    <>
      {refundable > 0 && (
        <button type="button" onClick={() => setPhase('confirm')} className={buttonClass.plain}>
          {t('billing.refund.button')}
        </button>
      )}
      {phase !== 'closed' && (
        <Dialog labelledBy="refund-title" onClose={close} escapeCloses={phase !== 'processing'}>
          {phase === 'confirm' && (
            <>
              <h2 id="refund-title" className="text-lg font-semibold">{t('billing.refund.confirmTitle')}</h2>
              <p className="mt-2 text-sm">{t('billing.refund.confirmBody').replace('${amount}', formatUsdAmount(refundable))}</p>
              <div className="mt-5 flex justify-end gap-2">
                <button type="button" onClick={close} className={buttonClass.plain}>{t('billing.refund.confirmNo')}</button>
                <button type="button" onClick={() => void confirm()} className={buttonClass.primary}>{t('billing.refund.confirmYes')}</button>
              </div>
            </>
          )}
          {phase === 'processing' && <h2 id="refund-title" className="text-lg font-semibold">{t('billing.refund.processing')}</h2>}
          {(phase === 'success' || phase === 'error') && (
            <>
              <h2 id="refund-title" role="status" className={`text-lg font-semibold ${phase === 'error' ? 'text-vanto-danger' : 'text-vanto-success'}`}>
                {phase === 'success' ? t('billing.refund.success') : message}
              </h2>
              {phase === 'success' && refunded > 0 && <p className="mt-2 font-mono text-sm">{formatUsdAmount(refunded)}</p>}
              <div className="mt-5 flex justify-end">
                <button type="button" onClick={close} className={buttonClass.plain}>{t('common.close')}</button>
              </div>
            </>
          )}
        </Dialog>
      )}
    </>
  );
}
