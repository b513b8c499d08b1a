// The local audit trail: who signed in or out and what was exported, per user.
import { getCurrentUserId } from '../access/currentUser';
import { getDb } from '../db/database';

/** Records one event for the current user; nothing without one. Never throws. */
export async function logAuditEvent(category: string, action: string, details?: string | null): Promise<void> {
  try {
    const userId = await getCurrentUserId();
    if (!userId) return;
    const db = await getDb();
    await db.execute(
      'INSERT INTO audit_log (id, user_id, category, action, details, ts) VALUES ($1, $2, $3, $4, $5, $6)',
      [crypto.randomUUID(), userId, category, action, details ?? null, new Date().toISOString()],
    );
  } catch (e) {
    console.error('[auditService] logAuditEvent failed:', e);
  }
}

export interface AuditEvent {
  id: string;
  category: string;
  action: string;
  details: string | null;
  ts: string;
}

/** The current user's events, newest first; empty without a user. */
export async function listAuditEvents(limit = 1000): Promise<AuditEvent[]> {
  const userId = await getCurrentUserId();
  if (!userId) return [];
  const db = await getDb();
  return db.select<AuditEvent>(
    'SELECT id, category, action, details, ts FROM audit_log WHERE user_id = $1 ORDER BY ts DESC LIMIT $2',
    [userId, limit],
  );
}
