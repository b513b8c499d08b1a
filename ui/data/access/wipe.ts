import { getDb } from '../db/database';
import { getCurrentUserId } from './currentUser';

export interface WipeCounts {
  conversations: number;
  messages: number;
  knowledgeDocs: number;
  labResults: number;
  analyticsEvents: number;
  auditEvents: number;
}

const COUNTED: [keyof WipeCounts, string][] = [
  ['conversations', 'conversations'],
  ['messages', 'messages'],
  ['knowledgeDocs', 'knowledge_docs'],
  ['labResults', 'lab_results'],
  ['analyticsEvents', 'analytics_events'],
  ['auditEvents', 'audit_log'],
];

const DELETE_ORDER = ['messages', 'conversations', 'knowledge_docs', 'lab_results', 'analytics_events', 'audit_log'];

/** Removes the signed-in user's rows and sync cursors; not atomic. */
export async function wipeAllUserData(): Promise<WipeCounts> {
  const user = await getCurrentUserId();
  if (!user) throw new Error('Ingen innlogget bruker — logg inn før nullstilling');
  const db = await getDb();
  const counts = {} as WipeCounts;
  for (const [name, table] of COUNTED) {
    const rows = await db.select<{ n: number }>(`SELECT COUNT(*) AS n FROM ${table} WHERE user_id = $1`, [user]);
    counts[name] = rows[0]?.n ?? 0;
  }
  for (const table of DELETE_ORDER) await db.execute(`DELETE FROM ${table} WHERE user_id = $1`, [user]);
  await db.execute('DELETE FROM settings WHERE key IN ($1, $2)', [`ai_sync_conv_seq:${user}`, `ai_sync_msg_seq:${user}`]);
  return counts;
}
