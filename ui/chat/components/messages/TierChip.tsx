const TIER_CLASS: Record<string, string> = {
  premium: 'text-vanto-warning border-vanto-warning/40',
  standard: 'text-vanto-accent border-vanto-accent/40',
  fast: 'text-vanto-success border-vanto-success/40',
  budget: 'text-vanto-light-muted dark:text-vanto-dark-muted border-vanto-light-border dark:border-vanto-dark-border',
  reasoning: 'text-vanto-accent2 border-vanto-accent2/40',
};
const NEUTRAL = 'text-vanto-light-text dark:text-vanto-dark-text border-vanto-light-border dark:border-vanto-dark-border';

export function TierChip({ tier }: { tier: string }) {
  return (
    <span className={`rounded-full border px-1.5 text-[10px] uppercase ${Object.hasOwn(TIER_CLASS, tier) ? TIER_CLASS[tier] : NEUTRAL}`} data-tier={tier}>
      {tier}
    </span>
  );
}
