import { useI18n } from '../../../shared/i18n/i18n';

/** The share removed, in whole percent: a ratio above 1 is already a percent. */
export function compressionPercent(ratio: number): number {
  const pct = Math.round(ratio > 1 ? ratio : ratio * 100);
  return Math.min(99, Math.max(0, pct));
}

interface Props {
  originalTokens?: number;
  compressedTokens?: number;
  ratio?: number;
}

export function CompressionBar({ originalTokens, compressedTokens, ratio }: Props) {
  const { t } = useI18n();
  if (!ratio || !(ratio > 0)) return null;
  const pct = compressionPercent(ratio);
  const tone = pct >= 50 ? 'bg-vanto-success text-vanto-success' : pct >= 25 ? 'bg-vanto-warning text-vanto-warning' : 'bg-vanto-accent text-vanto-accent';
  const [barTone, textTone] = tone.split(' ');
  const counts = originalTokens !== undefined && compressedTokens !== undefined;
  return (
    <div className="flex items-center gap-2 text-xs" data-testid="compression-bar">
      <span className="text-vanto-light-muted dark:text-vanto-dark-muted">
        {counts && `${originalTokens} → ${compressedTokens} ${t('common.tokens')} `}via O(1) indexing
      </span>
      <span className="h-1.5 w-24 overflow-hidden rounded-full bg-vanto-light-border dark:bg-vanto-dark-border">
        <span className={`block h-full ${barTone}`} style={{ width: `${pct}%` }} />
      </span>
      <span className={`font-semibold ${textTone}`}>{pct}%</span>
    </div>
  );
}
