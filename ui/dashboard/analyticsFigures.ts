// The analytics page's figures: the server's history first, the local
// messages second; and the scaling-proof rows with their plateau.
import type { ChatMessage, Conversation } from '../data/chatRecords';
import type { UsageHistory } from '../data/billing/usageHistory';
import type { MemoryPointFigure } from './chatFigures';

export type AnalyticsPeriod = '7d' | '30d' | 'all';
export const PERIOD_DAYS: Record<AnalyticsPeriod, number> = { '7d': 7, '30d': 30, all: 365 };

const DAY_MS = 86_400_000;

export function messagesInPeriod(messages: ChatMessage[], period: AnalyticsPeriod, now = Date.now()): ChatMessage[] {
  if (period === 'all') return messages;
  const since = now - PERIOD_DAYS[period] * DAY_MS;
  return messages.filter((m) => {
    const ts = Date.parse(m.ts);
    return Number.isFinite(ts) && ts >= since;
  });
}

export interface AnalyticsFigures {
  tokensSaved: number;
  grossSavings: number;
  spent: number;
  customerSavings: number;
  quorlanShare: number;
  avgRecall: string;
}

const sum = (ms: ChatMessage[], pick: (m: ChatMessage) => number | undefined) =>
  ms.reduce((acc, m) => acc + (pick(m) ?? 0), 0);

export function analyticsFigures(history: UsageHistory | null, local: ChatMessage[]): AnalyticsFigures {
  const s = history?.summary;
  const localSaved = sum(local, (m) => m.tokensSaved);
  let tokensSaved: number;
  if (s && s.totalTokensSaved > 0) tokensSaved = s.totalTokensSaved;
  else {
    if (s && localSaved > 0) console.warn('[Analytics] server reports 0 tokens saved, local messages say', localSaved);
    tokensSaved = localSaved;
  }

  let grossSavings: number;
  if (s) grossSavings = s.totalSavingsUsd;
  else {
    grossSavings = sum(local, (m) => m.grossSavings);
    if (grossSavings === 0) {
      grossSavings = sum(local, (m) =>
        m.costWithoutVanto !== undefined && m.costWithVanto !== undefined ? m.costWithoutVanto - m.costWithVanto : 0,
      );
    }
  }
  const assistants = local.filter((m) => m.role === 'assistant');
  const avgRecall = assistants.length ? (sum(assistants, (m) => m.recallCount) / assistants.length).toFixed(1) : '0.0';
  return {
    tokensSaved,
    grossSavings,
    spent: s ? s.totalSpentUsd : sum(local, (m) => m.customerCharge),
    customerSavings: s && s.totalCustomerSavingsUsd > 0 ? s.totalCustomerSavingsUsd : sum(local, (m) => m.customerSavings),
    quorlanShare: s && s.totalQuorlanProfitUsd > 0 ? s.totalQuorlanProfitUsd : sum(local, (m) => m.quorlanProfit),
    avgRecall,
  };
}

/** Which of the server's own sum checks failed; logged once per load. */
export function integrityFlags(history: UsageHistory | null): { sum: boolean; tokens: boolean } {
  const i = history?.summary.integrity;
  return { sum: i?.sum_ok === false, tokens: i?.tokens_ok === false };
}

export interface ChartPoint {
  x: number;
  y: number;
}

export function compressionPoints(local: ChatMessage[], period: AnalyticsPeriod, memory: MemoryPointFigure[]): ChartPoint[] {
  const measured = local
    .filter((m) => m.role === 'assistant' && (m.compressionRatio ?? 0) > 0)
    .sort((a, b) => Date.parse(a.ts) - Date.parse(b.ts));
  if (measured.length > 0) {
    return measured.map((m, k) => {
      const r = m.compressionRatio!;
      return { x: k + 1, y: Math.min(99, Math.max(0, Math.round(r > 1 ? r : r * 100))) };
    });
  }
  if (period === 'all' && memory.length > 0) {
    return [...memory].sort((a, b) => a.turn - b.turn).map((p, k) => ({ x: k + 1, y: p.compressionRatio ?? 0 }));
  }
  return [];
}

export interface TopConversation {
  name: string;
  title: string;
  count: number;
}

export function topConversations(conversations: Conversation[], local: ChatMessage[]): TopConversation[] {
  const counts = new Map<string, number>();
  for (const m of local) counts.set(m.convId, (counts.get(m.convId) ?? 0) + 1);
  return conversations
    .map((c) => ({
      title: c.title,
      name: c.title.length > 18 ? `${c.title.slice(0, 16)}…` : c.title,
      count: counts.get(c.id) ?? 0,
    }))
    .sort((a, b) => b.count - a.count)
    .slice(0, 5);
}

export interface ScalingRow {
  message: number;
  yours: number;
  without: number;
}

export interface ScalingProof {
  rows: ScalingRow[];
  plateauAt: number | null;
  percentSaved: number;
}

export function scalingProof(points: MemoryPointFigure[]): ScalingProof {
  const sorted = [...points].sort((a, b) => a.turn - b.turn);
  const base = sorted[0]?.memory || 1;
  let plateauAt: number | null = null;
  for (let i = 3; i < sorted.length && plateauAt === null; i++) {
    const three = [sorted[i - 2]!.memory, sorted[i - 1]!.memory, sorted[i]!.memory];
    const mean = (three[0]! + three[1]! + three[2]!) / 3;
    // A mean of 0 would divide by zero: no plateau is read from it.
    if (mean <= 0) continue;
    if (Math.max(...three.map((v) => Math.abs(v - mean) / mean)) < 0.1) plateauAt = i + 1;
  }
  const rows = sorted.map((p, k) => ({ message: k + 1, yours: p.memory, without: Math.round(base * (k + 1)) }));
  const last = rows[rows.length - 1];
  const percentSaved = last && last.without > 0 ? Math.max(0, Math.round(100 - (last.yours / last.without) * 100)) : 0;
  return { rows, plateauAt, percentSaved };
}
