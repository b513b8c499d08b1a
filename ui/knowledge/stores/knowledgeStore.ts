// The user's knowledge documents, one list per window. Changes reach the list
// first and the database after; a failed write rejects the action.
import { create } from 'zustand';
import {
  deleteKnowledgeDoc,
  loadKnowledgeDocs,
  saveKnowledgeDoc,
  setKnowledgeDocPinned,
} from '../../data/access/knowledgeDocs';
import { useDisplayPrefs } from '../../shared/display/displayPrefs';
import type { KnowledgeDocument } from '../lib/document';
import { buildPinnedContent } from '../lib/pinnedContent';

export type { KnowledgeDocument };

interface KnowledgeState {
  documents: KnowledgeDocument[];
  isLoading: boolean;
}

interface KnowledgeActions {
  loadDocuments(): Promise<void>;
  addDocument(doc: KnowledgeDocument): Promise<void>;
  removeDocument(id: string): Promise<void>;
  togglePinned(id: string): Promise<void>;
  getPinnedContent(): string;
  resetForLogout(): void;
}

/** Digit grouping of the interface's language. */
export function groupDigits(n: number): string {
  return n.toLocaleString(useDisplayPrefs.getState().language === 'nb' ? 'nb-NO' : 'en-US');
}

export const useKnowledgeStore = create<KnowledgeState & KnowledgeActions>()((set, get) => ({
  documents: [],
  isLoading: false,

  async loadDocuments() {
    set({ isLoading: true });
    try {
      const rows = await loadKnowledgeDocs();
      set({
        documents: rows.map((r) => ({
          id: r.id,
          filename: r.filename,
          content: r.content,
          pinned: r.pinned === 1,
          createdAt: r.created_at,
        })),
      });
    } catch (e) {
      console.error('Failed to load knowledge docs:', e);
    } finally {
      set({ isLoading: false });
    }
  },

  async addDocument(doc) {
    set((s) => ({ documents: [doc, ...s.documents] }));
    await saveKnowledgeDoc({ id: doc.id, filename: doc.filename, content: doc.content, pinned: doc.pinned, created_at: doc.createdAt });
  },

  async removeDocument(id) {
    set((s) => ({ documents: s.documents.filter((d) => d.id !== id) }));
    await deleteKnowledgeDoc(id);
  },

  async togglePinned(id) {
    const doc = get().documents.find((d) => d.id === id);
    if (!doc) return;
    const pinned = !doc.pinned;
    set((s) => ({ documents: s.documents.map((d) => (d.id === id ? { ...d, pinned } : d)) }));
    await setKnowledgeDocPinned(id, pinned);
  },

  getPinnedContent() {
    return buildPinnedContent(get().documents, groupDigits);
  },

  resetForLogout() {
    set({ documents: [], isLoading: false });
  },
}));
