import { getDb } from '../db/database';

/** The signed-in user's id from the settings table, read at every call; empty means nobody. */
export async function getCurrentUserId(): Promise<string> {
  const db = await getDb();
  const rows = await db.select<{ value: string }>('SELECT value FROM settings WHERE key = $1', ['USER_ID']);
  return rows[0]?.value ?? '';
}
