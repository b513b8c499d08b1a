// Knowledge documents of the signed-in user, as stored.
import { getDb } from '../db/database';
import { getCurrentUserId } from './currentUser';

export interface KnowledgeDocRow {
  id: string;
  filename: string;
  content: string;
  pinned: number | null;
  created_at: string;
  user_id: string;
}

export interface NewKnowledgeDoc {
  id: string;
  filename: string;
  content: string;
  pinned: boolean;
  created_at: string;
}

export async function loadKnowledgeDocs(): Promise<KnowledgeDocRow[]> {
  const user = await getCurrentUserId();
  if (!user) return [];
  const db = await getDb();
  return db.select<KnowledgeDocRow>('SELECT * FROM knowledge_docs WHERE user_id = $1 ORDER BY created_at DESC', [user]);
}

/** A plain insert: an existing id fails. */
export async function saveKnowledgeDoc(doc: NewKnowledgeDoc): Promise<void> {
  const user = await getCurrentUserId();
  if (!user) return;
  const db = await getDb();
  await db.execute(
    'INSERT INTO knowledge_docs (id, filename, content, pinned, created_at, user_id) VALUES ($1, $2, $3, $4, $5, $6)',
    [doc.id, doc.filename, doc.content, doc.pinned ? 1 : 0, doc.created_at, user],
  );
}

export async function deleteKnowledgeDoc(id: string): Promise<void> {
  const user = await getCurrentUserId();
  if (!user) return;
  const db = await getDb();
  await db.execute('DELETE FROM knowledge_docs WHERE id = $1 AND user_id = $2', [id, user]);
}

export async function toggleKnowledgeDocPinned(id: string): Promise<void> {
  const user = await getCurrentUserId();
  if (!user) return;
  const db = await getDb();
  await db.execute(
    'UPDATE knowledge_docs SET pinned = CASE WHEN pinned = 0 THEN 1 ELSE 0 END WHERE id = $1 AND user_id = $2',
    [id, user],
  );
}

/** Writes the pin as the page shows it, so a lost or repeated write cannot invert it. */
export async function setKnowledgeDocPinned(id: string, pinned: boolean): Promise<void> {
  const user = await getCurrentUserId();
  if (!user) return;
  const db = await getDb();
  await db.execute('UPDATE knowledge_docs SET pinned = $1 WHERE id = $2 AND user_id = $3', [pinned ? 1 : 0, id, user]);
}
