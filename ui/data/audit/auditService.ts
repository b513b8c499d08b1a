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
