// The key/value settings table. Secrets never go here.
import { getDb } from '../db/database';
import { SECRET_SETTING_KEYS } from '../db/schema';

export { SECRET_SETTING_KEYS };

export async function loadSetting(key: string): Promise<string | null> {
  const db = await getDb();
  const rows = await db.select<{ value: string }>('SELECT value FROM settings WHERE key = $1', [key]);
  return rows[0]?.value ?? null;
}

export async function saveSetting(key: string, value: string): Promise<void> {
  if ((SECRET_SETTING_KEYS as readonly string[]).includes(key)) {
    throw new Error(
      `[persistence] Refusing to write secret '${key}' to SQLite. Use storeCredential() from src/lib/credentials instead.`,
    );
  }
  const db = await getDb();
  await db.execute('INSERT OR REPLACE INTO settings (key, value) VALUES ($1, $2)', [key, value]);
}
