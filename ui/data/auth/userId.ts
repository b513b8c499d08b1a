// Keeps the database's current user id in step with the signed-in account.
// A previous user's history moves to the new id only when both ids belong
// to the same e-mail address.
import { getDb } from '../db/database';
import { loadSetting, saveSetting } from '../access/settingsTable';
import { claimEmail, claimSubject, getIdTokenClaims } from './idToken';

const USER_OWNED_TABLES = ['conversations', 'messages', 'knowledge_docs', 'lab_results', 'analytics_events'] as const;

async function moveUserRows(oldId: string, newId: string): Promise<void> {
  const db = await getDb();
  for (const table of USER_OWNED_TABLES) {
    await db.execute(`UPDATE ${table} SET user_id = $1 WHERE user_id = $2`, [newId, oldId]);
  }
}

const sameEmail = (a: string, b: string) => a !== '' && b !== '' && a.toLowerCase() === b.toLowerCase();

export async function syncUserIdFromIdToken(): Promise<void> {
  try {
    const claims = await getIdTokenClaims();
    const sub = claimSubject(claims);
    if (!sub) return;
    const oldId = (await loadSetting('USER_ID')) ?? '';
    if (oldId === sub) return;
    const email = claimEmail(claims);
    if (oldId) {
      const storedEmail = (await loadSetting('USER_EMAIL')) ?? '';
      if (sameEmail(storedEmail, email)) await moveUserRows(oldId, sub);
      else console.warn('[auth] syncUserIdFromIdToken: another account signed in; earlier history stays with its user');
    }
    await saveSetting('USER_ID', sub);
    // The id and e-mail pair must describe one account, or a later sign-in
    // of the earlier address would carry this account's history away.
    await saveSetting('USER_EMAIL', email);
  } catch (e) {
    console.warn('[auth] syncUserIdFromIdToken failed:', e);
  }
}

/** Moves the previous user's rows to `newId` when the stored e-mail matches; the caller writes USER_ID after. */
export async function carryForwardHistoryOnLogin(newId: string, email: string): Promise<void> {
  try {
    if (!newId || !email) return;
    const oldId = (await loadSetting('USER_ID')) ?? '';
    if (!oldId || oldId === newId) return;
    const storedEmail = (await loadSetting('USER_EMAIL')) ?? '';
    if (!sameEmail(storedEmail, email)) return;
    await moveUserRows(oldId, newId);
    console.info(`[auth] carried history forward for ${storedEmail} ${oldId} -> ${newId}`);
  } catch (e) {
    console.warn('[auth] carryForwardHistoryOnLogin failed:', e);
  }
}
