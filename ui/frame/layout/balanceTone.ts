// The balance pill's colour.
export type BalanceTone = 'danger' | 'warning' | 'success';

/**
 * The total available when there is one (bonus included), else the balance,
 * against the account's low-balance thresholds in US dollars.
 */
export function balanceTone(
  balanceUsd: number,
  totalAvailableUsd: number,
  lowBalanceCriticalUsd: number | null,
  lowBalanceWarnUsd: number | null,
): BalanceTone {
  const b = totalAvailableUsd > 0 ? totalAvailableUsd : balanceUsd;
  if (lowBalanceCriticalUsd === null) return 'success';
  if (b >= 0 && b < lowBalanceCriticalUsd) return 'danger';
  if (lowBalanceWarnUsd !== null && b >= lowBalanceCriticalUsd && b < lowBalanceWarnUsd) return 'warning';
  return 'success';
}
