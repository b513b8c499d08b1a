// Figures the model and savings reports sum from this device's messages.
import { getCurrentUserId } from '../data/access/currentUser';
import { parseStoredRecallKeywords } from '../data/access/messageRow';
import { getDb } from '../data/db/database';

export interface ModelRow {
  model: string;
  provider: string;
  requests: number;
  tokens: number;
  costUsd: number;
  savingsUsd: number;
  sharePct: number;
}

/** Exact catalogue id first, else the longest catalogue id the name starts with. */
export function providerOf(model: string, catalogue: { id: string; provider: string }[]): string {
  const exact = catalogue.find((c) => c.id === model);
  if (exact) return exact.provider;
  let best: { id: string; provider: string } | null = null;
  for (const c of catalogue) {
    if (c.id !== '' && model.startsWith(c.id) && (!best || c.id.length > best.id.length)) best = c;
  }
  return best ? best.provider : '—';
}

export async function loadModelRows(): Promise<ModelRow[]> {
  const userId = await getCurrentUserId();
  if (!userId) return [];
  const db = await getDb();
  const [groups, catalogue] = await Promise.all([
    db.select<{ model: string; requests: number; tokens: number; cost: number; savings: number }>(
      `SELECT model_used AS model, COUNT(*) AS requests, COALESCE(SUM(compressed_tokens), 0) AS tokens,
              COALESCE(SUM(customer_charge), 0) AS cost, COALESCE(SUM(customer_savings), 0) AS savings
         FROM messages
        WHERE user_id = $1 AND role = 'assistant' AND model_used IS NOT NULL AND model_used <> ''
        GROUP BY model_used ORDER BY requests DESC, model_used`,
      [userId],
    ),
    db.select<{ id: string; provider: string }>('SELECT id, provider FROM models'),
  ]);
  const total = groups.reduce((sum, g) => sum + Number(g.requests), 0);
  return groups.map((g) => ({
    model: g.model,
    provider: providerOf(g.model, catalogue),
    requests: Number(g.requests),
    tokens: Number(g.tokens),
    costUsd: Number(g.cost),
    savingsUsd: Number(g.savings),
    sharePct: total > 0 ? (Number(g.requests) / total) * 100 : 0,
  }));
}

export interface OrvexFigures {
  avgRatio: number;
  bestRatio: number;
  tokensSaved: number;
  tokensSavedCustomer: number;
  tokensSavedQuorlan: number;
  recalls: number;
  turnsWithRecall: number;
  memoriesPerTurn: number;
  baselineUsd: number;
  withVantoUsd: number;
  netSavedUsd: number;
  keywords: [word: string, count: number][];
}

export const emptyOrvexFigures = (): OrvexFigures => ({
  avgRatio: 0,
  bestRatio: 0,
  tokensSaved: 0,
  tokensSavedCustomer: 0,
  tokensSavedQuorlan: 0,
  recalls: 0,
  turnsWithRecall: 0,
  memoriesPerTurn: 0,
  baselineUsd: 0,
  withVantoUsd: 0,
  netSavedUsd: 0,
  keywords: [],
});

interface SavingsRow {
  compression_ratio: number | null;
  tokens_saved: number | null;
  tokens_saved_customer: number | null;
  tokens_saved_quorlan: number | null;
  recall_count: number | null;
  listprice_usd: number | null;
  cost_without_vanto: number | null;
  customer_charge: number | null;
}

const num = (v: unknown) => {
  const n = Number(v ?? 0);
  return Number.isFinite(n) ? n : 0;
};

/** The ten most frequent keywords, most first; ties keep the order first seen. */
export function topKeywords(stored: unknown[], limit = 10): [string, number][] {
  const counts = new Map<string, number>();
  for (const text of stored) {
    for (const word of parseStoredRecallKeywords(text) ?? []) {
      const w = word.trim();
      if (w) counts.set(w, (counts.get(w) ?? 0) + 1);
    }
  }
  return [...counts.entries()].sort((a, b) => b[1] - a[1]).slice(0, limit);
}

export function sumOrvex(rows: SavingsRow[], keywordTexts: unknown[]): OrvexFigures {
  const f = emptyOrvexFigures();
  let ratioSum = 0;
  let ratioCount = 0;
  for (const r of rows) {
    const raw = num(r.compression_ratio);
    const ratio = raw > 1 ? raw / 100 : raw;
    if (ratio !== 0) {
      ratioSum += ratio;
      ratioCount++;
      f.bestRatio = Math.max(f.bestRatio, ratio);
    }
    f.tokensSaved += num(r.tokens_saved);
    f.tokensSavedCustomer += num(r.tokens_saved_customer);
    f.tokensSavedQuorlan += num(r.tokens_saved_quorlan);
    const recalls = num(r.recall_count);
    f.recalls += recalls;
    if (recalls > 0) f.turnsWithRecall++;
    // Stored list prices are 0 when unknown, never null.
    const list = num(r.listprice_usd);
    f.baselineUsd += list !== 0 ? list : num(r.cost_without_vanto);
    f.withVantoUsd += num(r.customer_charge);
  }
  f.avgRatio = ratioCount ? ratioSum / ratioCount : 0;
  f.memoriesPerTurn = f.turnsWithRecall ? f.recalls / f.turnsWithRecall : 0;
  f.netSavedUsd = Math.max(0, f.baselineUsd - f.withVantoUsd);
  f.keywords = topKeywords(keywordTexts);
  return f;
}

export async function loadOrvexFigures(): Promise<OrvexFigures> {
  const userId = await getCurrentUserId();
  if (!userId) return emptyOrvexFigures();
  const db = await getDb();
  const [rows, keywords] = await Promise.all([
    db.select<SavingsRow>(
      `SELECT compression_ratio, tokens_saved, tokens_saved_customer, tokens_saved_quorlan, recall_count,
              listprice_usd, cost_without_vanto, customer_charge
         FROM messages WHERE user_id = $1 AND role = 'assistant'`,
      [userId],
    ),
    db.select<{ recall_keywords: string }>(
      `SELECT recall_keywords FROM messages
        WHERE user_id = $1 AND recall_keywords IS NOT NULL AND recall_keywords <> '' ORDER BY ts, rowid`,
      [userId],
    ),
  ]);
  return sumOrvex(rows, keywords.map((k) => k.recall_keywords));
}
