// The billing figures the frame reads: the account's customer type for the
// own-keys entries and the low-balance thresholds for the balance colour.

export interface FrameBilling {
  customerType: string | null;
  lowBalanceCriticalUsd: number | null;
  lowBalanceWarnUsd: number | null;
}

const NO_BILLING: FrameBilling = { customerType: null, lowBalanceCriticalUsd: null, lowBalanceWarnUsd: null };

export function useFrameBilling(): FrameBilling {
  return NO_BILLING;
}
