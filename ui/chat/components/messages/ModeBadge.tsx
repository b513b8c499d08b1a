import { useState } from 'react';
import type { BillingMode } from '../../../data/chatRecords';
import { useI18n } from '../../../shared/i18n/i18n';

const MODES: Record<string, { tone: string; badge: string; body: string }> = {
  'first-turn': { tone: 'text-vanto-accent bg-vanto-accent/15', badge: 'vantoMode.firstTurnBadge', body: 'vantoMode.firstTurnBody' },
  passive: { tone: 'text-vanto-success bg-vanto-success/15', badge: 'vantoMode.passiveBadge', body: 'vantoMode.passiveBody' },
  passthrough: {
    tone: 'text-vanto-light-muted bg-vanto-light-border/50 dark:text-vanto-dark-muted dark:bg-vanto-dark-border',
    badge: 'vantoMode.passthroughBadge',
    body: 'vantoMode.passthroughBody',
  },
  degraded: { tone: 'text-vanto-warning bg-vanto-warning/15', badge: 'vantoMode.degradedBadge', body: 'vantoMode.degradedBody' },
};

interface Props {
  mode?: BillingMode;
  firstTurn?: boolean;
  balanceEstimated?: boolean;
  degradedReason?: string;
}

export function ModeBadge({ mode, firstTurn, balanceEstimated, degradedReason }: Props) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  const effective = firstTurn === true ? 'first-turn' : (mode ?? 'normal');
  const badgeClass = 'rounded px-1.5 py-0.5 text-[11px] font-semibold';
  if (balanceEstimated) {
    return <span className={`${badgeClass} bg-vanto-warning/15 text-vanto-warning`}>{t('vantoMode.balanceEstimatedLabel')}</span>;
  }
  const modeInfo = Object.hasOwn(MODES, effective) ? MODES[effective] : undefined;
  if (!modeInfo) return null;
  const reason = effective === 'degraded' ? degradedReason?.trim() : undefined;
  return (
    <div className="text-xs">
      <button type="button" className={`${badgeClass} ${modeInfo.tone}`} aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {t(modeInfo.badge)}
      </button>
      {open && (
        <p className="mt-1 whitespace-pre-line text-vanto-light-muted dark:text-vanto-dark-muted">
          {reason ? `${t(modeInfo.body)}\n${reason}` : t(modeInfo.body)}
        </p>
      )}
    </div>
  );
}
