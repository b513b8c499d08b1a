// Conversations of the signed-in user. With nobody signed in, reads are
// empty and writes do nothing.
import type { Conversation } from '../chatRecords';
import { getDb } from '../db/database';
import { syncConversationTitle, syncCreateConversation, syncDeleteConversation } from '../sync/conversationSync';
import { getCurrentUserId } from './currentUser';

const handOff = (sync: Promise<void>) => void sync.catch(() => {});

export async function loadConversations(): Promise<Conversation[]> {
  const user = await getCurrentUserId();
  if (!user) return [];
  const db = await getDb();
  const rows = await db.select<Record<string, unknown>>(
    'SELECT id, title, created_at, updated_at, auto_titled FROM conversations WHERE user_id = $1 ORDER BY updated_at DESC',
    [user],
  );
  return rows.map((r) => ({
    id: r.id as string,
    title: r.title as string,
    createdAt: r.created_at as string,
    updatedAt: r.updated_at as string,
    autoTitled: r.auto_titled === null || r.auto_titled === 1,
  }));
}

/** Resolves true when a row was written (someone is signed in). */
export async function writeConversationLocal(c: Conversation): Promise<boolean> {
  const user = await getCurrentUserId();
  if (!user) return false;
  const db = await getDb();
  await db.execute(
    'INSERT OR REPLACE INTO conversations (id, title, created_at, updated_at, auto_titled, user_id) VALUES ($1, $2, $3, $4, $5, $6)',
    [c.id, c.title, c.createdAt, c.updatedAt, c.autoTitled === false ? 0 : 1, user],
  );
  return true;
}

export async function saveConversation(c: Conversation): Promise<void> {
  if (await writeConversationLocal(c)) handOff(syncCreateConversation(c));
}

export async function deleteConversationLocal(id: string): Promise<boolean> {
  const user = await getCurrentUserId();
  if (!user) return false;
  const db = await getDb();
  await db.execute('DELETE FROM messages WHERE conv_id = $1 AND user_id = $2', [id, user]);
  await db.execute('DELETE FROM conversations WHERE id = $1 AND user_id = $2', [id, user]);
  return true;
}

export async function deleteConversation(id: string): Promise<void> {
  if (await deleteConversationLocal(id)) handOff(syncDeleteConversation(id));
}

async function setTitle(id: string, title: string, autoTitled: boolean): Promise<void> {
  const user = await getCurrentUserId();
  if (!user) return;
  const db = await getDb();
  await db.execute(
    'UPDATE conversations SET title = $1, updated_at = $2, auto_titled = $3 WHERE id = $4 AND user_id = $5',
    [title, new Date().toISOString(), autoTitled ? 1 : 0, id, user],
  );
  handOff(syncConversationTitle(id, title, autoTitled));
}

/** A title given by the user: no longer replaced automatically. */
export function renameConversation(id: string, title: string): Promise<void> {
  return setTitle(id, title, false);
}

export function setAutoTitle(id: string, title: string): Promise<void> {
  return setTitle(id, title, true);
}
