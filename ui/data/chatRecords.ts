// The shared records of conversations and messages, as stored locally and
// used by the chat features.

export interface Conversation {
  id: string;
  title: string;
  createdAt: string;
  updatedAt: string;
  /** The title may still be replaced automatically; unset counts as not false. */
  autoTitled?: boolean;
}

export interface RecallSource {
  snippet: string;
  turnNumber?: number;
  score?: number;
  ts?: string;
}

export interface KvrSource {
  [field: string]: unknown;
}

export interface AlignmentCheck {
  [field: string]: unknown;
}

export interface KvrRecord {
  confidence: number;
  level: string;
  sources: KvrSource[];
  alignment: string;
  alignmentChecks: AlignmentCheck[];
  processId: string;
  processSteps: string[];
  sourceCount: number;
  compliance?: 'ok' | 'failed' | 'not_applicable';
  sourcesStatus?: 'validated' | 'available' | 'unavailable';
  status?: 'verified' | 'partial' | 'failed';
  source?: string;
  trust?: 'high' | 'medium' | 'low' | 'critical';
  kvrVersion?: string;
  dataSource?: 'training-data' | 'orvex-memory' | 'mixed';
  dataSourceLabel?: string;
  /** Only the body-level trust object of a non-streamed answer carries it. */
  dataSourceBreakdown?: { orvex_pct: number; training_pct: number };
}

export type BillingMode = 'normal' | 'passive' | 'first-turn' | 'passthrough' | 'degraded';

export interface ChatMessage {
  id: string;
  convId: string;
  role: 'user' | 'assistant';
  content: string;
  ts: string;
  modelUsed?: string;
  routingReason?: string;
  tokensSaved: number;
  tokensSavedCustomer?: number;
  tokensSavedQuorlan?: number;
  originalTokens?: number;
  compressedTokens?: number;
  compressionRatio?: number;
  recallCount: number;
  recallKeywords?: string[];
  recallSources?: RecallSource[];
  costWithVanto?: number;
  costWithoutVanto?: number;
  customerCharge?: number;
  grossSavings?: number;
  customerSavings?: number;
  quorlanProfit?: number;
  bonusBurn?: number;
  balanceAfter?: number | null;
  listpriceUsd?: number;
  customerType?: 'api' | 'credit';
  tier?: string;
  enterpriseDiscountPctApplied?: number;
  mode?: BillingMode;
  firstTurn?: boolean;
  balanceEstimated?: boolean;
  requestId?: string;
  kvrData?: KvrRecord;
  /** Held in memory only; never stored or synchronised. */
  billingDegradedReason?: string;
}
