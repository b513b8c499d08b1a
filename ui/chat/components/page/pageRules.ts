// The arithmetic behind the chat page's strips, banner and drop zone. Pure.
import type { ChatMessage } from '../../../data/chatRecords';

export interface ConversationSavings {
  tokens: number;
  savings: number;
  /** How many times further the money goes than at list price; null when it cannot be told. */
  multiplier: number | null;
}

const sum = (messages: readonly ChatMessage[], pick: (m: ChatMessage) => number | undefined) =>
  messages.reduce((total, m) => total + (pick(m) ?? 0), 0);

export function conversationSavings(messages: readonly ChatMessage[]): ConversationSavings {
  const tokens = sum(messages, (m) => {
    if (m.tokensSaved > 0) return m.tokensSaved;
    const { originalTokens: original, compressedTokens: compressed } = m;
    return original !== undefined && compressed !== undefined && original > compressed ? original - compressed : 0;
  });
  const customerSavings = sum(messages, (m) => m.customerSavings);
  const savings = customerSavings > 0 ? customerSavings : sum(messages, (m) => m.grossSavings);
  const charge = sum(messages, (m) => m.customerCharge);
  const list = sum(messages, (m) => m.listpriceUsd);
  let multiplier: number | null = null;
  if (charge > 0) {
    const basis = list > 0 ? list : charge + customerSavings;
    if (basis > charge) multiplier = basis / charge;
  }
  return { tokens, savings, multiplier };
}

export type BannerLevel = 'empty' | 'critical' | 'low';

export function bannerLevel(balance: number, critical: number | null): BannerLevel {
  if (balance <= 0) return 'empty';
  if (critical !== null && balance < critical) return 'critical';
  return 'low';
}

export interface BannerInput {
  balance: number;
  warn: number | null;
  apiMode: string;
  useProxy: boolean;
  /** The balance remembered at dismissal, or null while not dismissed. */
  dismissedAt: number | null;
}

export function bannerShown({ balance, warn, apiMode, useProxy, dismissedAt }: BannerInput): boolean {
  const creditsPay = apiMode === 'vanto-credits' || (apiMode === 'own-key' && useProxy);
  return dismissedAt === null && creditsPay && warn !== null && balance <= warn;
}

/** A dismissal ends once the balance has more than doubled and risen above the warning threshold. */
export function dismissalAfter(dismissedAt: number | null, balance: number, warn: number | null): number | null {
  if (dismissedAt === null) return null;
  return balance > 2 * dismissedAt && warn !== null && balance > warn ? null : dismissedAt;
}

export interface DropState {
  depth: number;
  over: boolean;
}

export type DragStep = { type: 'enter'; files: boolean } | { type: 'leave' } | { type: 'drop' };

/** Nested elements send their own enter and leave, so the overlay follows a count, not single events. */
export function dropStep(state: DropState, step: DragStep): DropState {
  switch (step.type) {
    case 'enter':
      return { depth: state.depth + 1, over: state.over || step.files };
    case 'leave':
      return state.depth - 1 <= 0 ? { depth: 0, over: false } : { depth: state.depth - 1, over: state.over };
    case 'drop':
      return { depth: 0, over: false };
  }
}

/** Whole numbers with comma thousands separators, as the figures elsewhere on the page. */
export const grouped = (n: number) => Math.round(n).toLocaleString('en-US');
