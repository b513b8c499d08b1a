// Messages of the signed-in user and the totals over them.
import type { ChatMessage } from '../chatRecords';
import { getDb } from '../db/database';
import { valueRows } from '../db/placeholders';
import { syncMessage } from '../sync/conversationSync';
import { getCurrentUserId } from './currentUser';
import { MESSAGE_COLUMNS, messageToRow, rowToMessage } from './messageRow';

const INSERT_MESSAGE = `INSERT OR REPLACE INTO messages (${MESSAGE_COLUMNS.join(', ')}) VALUES ${valueRows(1, MESSAGE_COLUMNS.length)}`;

/**
 * Which of a conversation's messages to read: all of them; the `newest` few;
 * or those from its start `upTo` a time (inclusive, for rows of equal time).
 */
export type MessageRange = { newest: number } | { upTo: string };

/** The signed-in user in SQL, read with the rows: one call to the host, not two. */
const CURRENT_USER = "(SELECT value FROM settings WHERE key = 'USER_ID')";

/** A conversation's messages, oldest first; none with nobody signed in. */
export async function loadMessages(convId: string, range?: MessageRange): Promise<ChatMessage[]> {
  const db = await getDb();
  const mine = `conv_id = $1 AND user_id = ${CURRENT_USER} AND user_id <> ''`;
  if (range && 'newest' in range) {
    const rows = await db.select<Record<string, unknown>>(`SELECT * FROM messages WHERE ${mine} ORDER BY ts DESC, rowid DESC LIMIT $2`, [
      convId,
      range.newest,
    ]);
    return rows.reverse().map(rowToMessage);
  }
  const rows = await db.select<Record<string, unknown>>(
    `SELECT * FROM messages WHERE ${mine}${range ? ' AND ts <= $2' : ''} ORDER BY ts ASC, rowid ASC`,
    range ? [convId, range.upTo] : [convId],
  );
  return rows.map(rowToMessage);
}

/** Resolves true when a row was written (someone is signed in). */
export async function writeMessageLocal(m: ChatMessage): Promise<boolean> {
  const user = await getCurrentUserId();
  if (!user) return false;
  const db = await getDb();
  await db.execute(INSERT_MESSAGE, messageToRow(m, user));
  return true;
}

/** Stores the message; one with visible content is also handed to the sync. */
export async function saveMessage(m: ChatMessage): Promise<void> {
  if ((await writeMessageLocal(m)) && /\S/.test(m.content)) void syncMessage(m).catch(() => {});
}

export async function loadTotalSavings(): Promise<{ totalTokensSaved: number; totalCostSaved: number }> {
  const user = await getCurrentUserId();
  if (!user) return { totalTokensSaved: 0, totalCostSaved: 0 };
  const db = await getDb();
  const rows = await db.select<{ tokens: number | null; cost: number | null }>(
    `SELECT SUM(tokens_saved) AS tokens,
            SUM(CASE WHEN customer_savings IS NOT NULL AND customer_savings > 0 THEN customer_savings
                     ELSE ABS(COALESCE(cost_with_vanto, 0) - COALESCE(cost_without_vanto, 0)) END) AS cost
       FROM messages WHERE user_id = $1`,
    [user],
  );
  return { totalTokensSaved: rows[0]?.tokens ?? 0, totalCostSaved: rows[0]?.cost ?? 0 };
}

export async function loadTotalTokensUsed(): Promise<number> {
  const user = await getCurrentUserId();
  if (!user) return 0;
  const db = await getDb();
  const rows = await db.select<{ total: number | null }>(
    "SELECT SUM(compressed_tokens) AS total FROM messages WHERE user_id = $1 AND role = 'assistant'",
    [user],
  );
  return rows[0]?.total ?? 0;
}
