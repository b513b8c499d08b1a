import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb } from '../../data/db/database';
import { installDataHost, type DataHost } from '../../test/dataHost';
import { useKnowledgeStore } from './knowledgeStore';

let data: DataHost;
const store = () => useKnowledgeStore.getState();
const doc = (id: string, pinned = false) => ({ id, filename: `${id}.txt`, content: id, pinned, createdAt: `2026-01-0${id.length}T00:00:00.000Z` });

beforeEach(async () => {
  useKnowledgeStore.setState({ documents: [], isLoading: false });
  data = installDataHost();
  await getDb();
  data.sqlite.raw.prepare("UPDATE settings SET value = 'u1' WHERE key = 'USER_ID'").run();
});
afterEach(() => {
  data.sqlite.close();
  vi.restoreAllMocks();
});

describe('useKnowledgeStore', () => {
  it('loads the user’s rows newest first, a NULL pin read as unpinned', async () => {
    await store().addDocument(doc('a'));
    await store().addDocument(doc('bb', true));
    data.sqlite.raw.prepare("INSERT INTO knowledge_docs VALUES ('x', 'x', 'x', NULL, '2026-01-09', 'u1'), ('o', 'o', 'o', 1, '2026-01-09', 'u2')").run();
    useKnowledgeStore.setState({ documents: [] });
    await store().loadDocuments();
    expect(store().documents.map((d) => [d.id, d.pinned])).toEqual([['x', false], ['bb', true], ['a', false]]);
    expect(store().isLoading).toBe(false);
  });

  it('keeps the old list when loading fails, and forgets it at logout without touching the database', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await store().addDocument(doc('a'));
    data.sqlite.raw.prepare('ALTER TABLE knowledge_docs RENAME TO gone').run();
    await store().loadDocuments();
    expect(store().documents.map((d) => d.id)).toEqual(['a']);
    expect(console.error).toHaveBeenCalledWith('Failed to load knowledge docs:', expect.anything());
    store().resetForLogout();
    expect(store().documents).toEqual([]);
    expect(data.sqlite.raw.prepare('SELECT COUNT(*) AS n FROM gone').get()).toEqual({ n: 1 });
  });

  it('changes the list first and rejects when the write fails', async () => {
    await store().addDocument(doc('a'));
    data.sqlite.raw.prepare('DROP TABLE knowledge_docs').run();
    await expect(store().togglePinned('a')).rejects.toMatch(/no such table/);
    expect(store().documents[0]!.pinned).toBe(true);
    await expect(store().removeDocument('a')).rejects.toMatch(/no such table/);
    expect(store().documents).toEqual([]);
  });
});
