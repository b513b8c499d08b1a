// Reads of the request and recall logs from this device's messages.
import { getCurrentUserId } from '../data/access/currentUser';
import { parseStoredRecallKeywords } from '../data/access/messageRow';
import { getDb } from '../data/db/database';
import type { RecallLogRow, RequestLogRow } from './logCsv';

const num = (v: unknown) => {
  const n = Number(v ?? 0);
  return Number.isFinite(n) ? n : 0;
};

export async function loadRequestLog(): Promise<RequestLogRow[]> {
  const userId = await getCurrentUserId();
  if (!userId) return [];
  const db = await getDb();
  const rows = await db.select<Record<string, unknown>>(
    `SELECT ts, model_used, original_tokens, compressed_tokens, recall_count, customer_charge
       FROM messages WHERE user_id = $1 AND role = 'assistant' ORDER BY ts DESC LIMIT 500`,
    [userId],
  );
  return rows.map((r) => {
    const tokensIn = num(r.compressed_tokens);
    return {
      ts: String(r.ts),
      model: typeof r.model_used === 'string' && r.model_used !== '' ? r.model_used : '—',
      tokensIn,
      // The record has no output count: the tokens compression took away.
      tokensOut: Math.max(0, num(r.original_tokens) - tokensIn),
      recall: num(r.recall_count),
      costUsd: num(r.customer_charge),
    };
  });
}

/** Markdown marks and runs of white space become single blanks; at most 80 characters. */
export function contentSnippet(content: string): string {
  const plain = content.replace(/[*_`#>-]+/g, ' ').replace(/\s+/g, ' ').trim();
  const chars = [...plain];
  return chars.length > 80 ? `${chars.slice(0, 80).join('')}…` : plain;
}

export async function loadRecallLog(): Promise<RecallLogRow[]> {
  const userId = await getCurrentUserId();
  if (!userId) return [];
  const db = await getDb();
  const rows = await db.select<Record<string, unknown>>(
    `SELECT m.ts, c.title, m.content, m.recall_count, m.recall_keywords
       FROM messages m LEFT JOIN conversations c ON c.id = m.conv_id
      WHERE m.user_id = $1 AND m.role = 'assistant' AND m.recall_count > 0
      ORDER BY m.ts DESC LIMIT 1000`,
    [userId],
  );
  return rows.map((r) => ({
    ts: String(r.ts),
    title: typeof r.title === 'string' && r.title !== '' ? r.title : null,
    snippet: contentSnippet(String(r.content ?? '')),
    recallCount: num(r.recall_count),
    // Stored as JSON array text by the chat; older rows as a comma list.
    keywords: (parseStoredRecallKeywords(r.recall_keywords) ?? []).map((k) => k.trim()).filter(Boolean),
  }));
}
