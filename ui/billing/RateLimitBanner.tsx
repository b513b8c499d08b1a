import { useEffect, useState } from 'react';
import { useSettingsStore, type RateLimitInfo } from '../data/settings/settingsStore';
import { useI18n, fill } from '../shared/i18n/i18n';
import { CloseIcon, WarningIcon } from './icons';

export function remainingSeconds(info: RateLimitInfo, now: number): number {
  return Math.max(0, Math.ceil(info.retryAfterSec - (now - info.setAt) / 1000));
}

export function RateLimitBanner() {
  const { t } = useI18n();
  const info = useSettingsStore((s) => s.rateLimitInfo);
  const setInfo = useSettingsStore((s) => s.setRateLimitInfo);
  const [now, setNow] = useState(Date.now);

  useEffect(() => {
    if (!info) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [info]);

  const seconds = info ? remainingSeconds(info, now) : 0;
  useEffect(() => {
    if (info && seconds === 0) setInfo(null);
  }, [info, seconds, setInfo]);

  if (!info || seconds === 0) return null;
  return (
    <div role="alert" className="flex items-center gap-3 border-b border-vanto-warning/40 bg-vanto-warning/15 px-4 py-2 text-sm text-vanto-warning">
      <WarningIcon />
      <div className="flex-1">
        <span className="font-semibold">{t('rateLimit.title')}</span>{' '}
        <span data-testid="rate-limit-body">{fill(t('rateLimit.body'), '{seconds}', String(seconds))}</span>
        {info.limit !== undefined && <span> {t('rateLimit.tierInfo').replace('{limit}', String(info.limit))}</span>}
      </div>
      <button type="button" aria-label={t('common.close')} onClick={() => setInfo(null)} className="rounded p-1 hover:bg-vanto-warning/20">
        <CloseIcon />
      </button>
    </div>
  );
}
