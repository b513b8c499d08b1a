// The sidebar's chip for changes still waiting to reach the maker's service.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useI18n, fill } from '../../shared/i18n/i18n';
import { countGaveUpOutbox, countPendingOutbox, processOutbox } from '../../data/outbox/outbox';
import { CloudUploadIcon, SpinnerIcon } from './icons';

export const OUTBOX_COUNT_INTERVAL_MS = 5_000;

export function OutboxIndicator({ collapsed }: { collapsed: boolean }) {
  const { t } = useI18n();
  const [counts, setCounts] = useState({ pending: 0, failed: 0 });
  const [busy, setBusy] = useState(false);
  const live = useRef(true);

  const count = useCallback(async () => {
    try {
      const [pending, failed] = await Promise.all([countPendingOutbox(), countGaveUpOutbox()]);
      if (live.current) setCounts({ pending, failed });
    } catch {
      // The chip keeps what it showed.
    }
  }, []);

  useEffect(() => {
    live.current = true;
    void count();
    const timer = setInterval(() => void count(), OUTBOX_COUNT_INTERVAL_MS);
    return () => {
      live.current = false;
      clearInterval(timer);
    };
  }, [count]);

  if (counts.pending === 0 && counts.failed === 0) return null;
  const failed = counts.failed > 0;
  const label = failed
    ? fill(t('outbox.failedCount'), '{n}', String(counts.failed))
    : fill(t('outbox.pendingCount'), '{n}', String(counts.pending));
  const tooltip = t(failed ? 'outbox.failedTooltip' : 'outbox.pendingTooltip');

  const deliver = async () => {
    if (busy) return;
    setBusy(true);
    try {
      await processOutbox();
    } catch {
      // A failed pass shows in the counts.
    } finally {
      await count();
      if (live.current) setBusy(false);
    }
  };

  return (
    <button
      type="button"
      title={tooltip}
      aria-label={collapsed ? label : undefined}
      aria-busy={busy}
      onClick={() => void deliver()}
      className={`mx-2 flex items-center gap-2 rounded-md border px-2 py-1 text-xs whitespace-nowrap ${
        failed
          ? 'border-vanto-danger/40 bg-vanto-danger/10 text-vanto-danger'
          : 'border-vanto-warning/40 bg-vanto-warning/10 text-vanto-warning'
      } ${collapsed ? 'justify-center' : ''}`}
    >
      {busy ? <SpinnerIcon /> : <CloudUploadIcon />}
      {!collapsed && <span className="truncate">{label}</span>}
    </button>
  );
}
