// The page's in-memory state of chatting, one per window and not persisted.
// Actions change memory first; the data layer follows, and its failures are
// logged, never handed to the caller.
import { create } from 'zustand';
import type { ChatMessage, Conversation } from '../../data/chatRecords';
import {
  deleteConversation as deleteStoredConversation,
  loadConversations,
  renameConversation as renameStoredConversation,
  saveConversation,
  setAutoTitle as setStoredAutoTitle,
} from '../../data/access/conversations';
import { loadMessages, loadTotalSavings, saveMessage } from '../../data/access/messages';
import { pullMessages } from '../../data/sync/conversationPull';
import { stripOrvexTags } from '../lib/stripOrvexTags';

export interface MemoryPoint {
  turn: number;
  memory: number;
  compressionRatio?: number;
}

export interface SeedPrompt {
  text: string;
  autoSend: boolean;
}

export interface ChatState {
  conversations: Conversation[];
  activeConversationId: string | null;
  messages: ChatMessage[];
  selectedModelId: string;
  budgetLevel: number;
  totalTokensSaved: number;
  memoryPoints: MemoryPoint[];
  isLoading: boolean;
  pendingSeedPrompt: SeedPrompt | null;
  /**
   * Set while `messages` holds only the newest rows of the active
   * conversation, the older ones still loading; null when it holds them all.
   */
  olderHistory: OlderHistory | null;
  /**
   * A conversation chosen but not shown yet: the current one stays on screen
   * until the chosen one's newest rows are read, so the switch is drawn once.
   */
  openingConversationId: string | null;
}

/** The rest of a conversation opened at its newest rows. */
export interface OlderHistory {
  convId: string;
  /** Starts the load once; resolves false when it failed (the next call tries again). */
  load(): Promise<boolean>;
}

export interface ChatActions {
  loadFromDb(): Promise<void>;
  loadMessagesForConversation(id: string): Promise<void>;
  setActiveConversation(id: string | null, options?: { skipLoad?: boolean }): void;
  /**
   * Resolves once `messages` holds the active conversation's whole history.
   * Everything that reads the history as a whole (a send, an export, a title,
   * a memory point) waits for this first.
   */
  completeHistory(): Promise<void>;
  addConversation(conversation: Conversation): Promise<void>;
  deleteConversation(id: string): Promise<void>;
  renameConversation(id: string, title: string): Promise<void>;
  setAutoTitle(id: string, title: string): Promise<void>;
  setMessages(messages: ChatMessage[]): void;
  addMessage(message: ChatMessage): Promise<void>;
  updateMessageContent(id: string, text: string): void;
  updateMessage(id: string, fields: Partial<ChatMessage>): void;
  setSelectedModelId(id: string): void;
  setBudgetLevel(level: number): void;
  setLoading(flag: boolean): void;
  setPendingSeedPrompt(prompt: SeedPrompt | null): void;
  addTokensSaved(n?: number): void;
  addMemoryPoint(point: MemoryPoint): void;
  resetForLogout(): void;
}

export const INITIAL_CHAT_STATE: ChatState = {
  conversations: [],
  activeConversationId: null,
  messages: [],
  selectedModelId: 'gpt-4o-mini',
  budgetLevel: 3,
  totalTokensSaved: 0,
  memoryPoints: [],
  isLoading: false,
  pendingSeedPrompt: null,
  olderHistory: null,
  openingConversationId: null,
};

/** Rows drawn when a conversation opens: more than any window shows. */
export const FIRST_ROWS = 60;

/** How long a chosen conversation waits for its rows before it is shown empty. */
export const OPEN_WAIT_MS = 100;

/**
 * Runs `fn` once the opened rows have been drawn (two frames on), or after a
 * while in a window that draws none. The older rows' reply is large: taken in
 * sooner, it would hold the very frames that show the conversation.
 */
function afterShown(fn: () => void): void {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    clearTimeout(fallback);
    fn();
  };
  const fallback = setTimeout(once, 500);
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(once, 0)));
}

const cleaned = (messages: ChatMessage[]) =>
  messages.map((m) => (m.role === 'assistant' ? { ...m, content: stripOrvexTags(m.content) } : m));

export const useChatStore = create<ChatState & ChatActions>()((set, get) => {
  /** True while `id` is the conversation being opened, or the active one with none pending. */
  function isOpening(id: string): boolean {
    const { openingConversationId: opening, activeConversationId: active } = get();
    return opening === null ? active === id : opening === id;
  }

  /** Shows `id` with its first rows, in one update with the switch itself. */
  function show(id: string, messages: ChatMessage[], olderHistory: OlderHistory | null): void {
    set({ activeConversationId: id, openingConversationId: null, messages, olderHistory });
  }

  /** Shows `id` without rows if it is still waiting for them (a slow or failed read). */
  function showEmptyIfOpening(id: string): void {
    if (get().openingConversationId === id) show(id, [], null);
  }

  /** Loads and shows a conversation's messages unless another one became active meanwhile. */
  async function showMessages(id: string): Promise<void> {
    const messages = cleaned(await loadMessages(id));
    if (get().activeConversationId === id) set({ messages, olderHistory: null });
  }

  /**
   * Shows a conversation's newest rows first, so that opening a long one
   * draws at once; the older rows follow into the store after that frame.
   */
  async function openMessages(id: string): Promise<void> {
    const newest = cleaned(await loadMessages(id, { newest: FIRST_ROWS }));
    if (!isOpening(id)) return;
    if (newest.length < FIRST_ROWS) return void show(id, newest, null);
    const first = newest[0]!;
    const shown = new Set(newest.map((m) => m.id));
    let loading: Promise<boolean> | null = null;
    const older: OlderHistory = {
      convId: id,
      load: () =>
        (loading ??= loadMessages(id, { upTo: first.ts }).then(
          (rows) => {
            if (get().olderHistory !== older) return true;
            // Rows of the same time as the first shown one may be among the newest already.
            const rest = cleaned(rows.filter((m) => !shown.has(m.id)));
            set((s) => {
              const held = new Set(s.messages.map((m) => m.id));
              const before = rest.filter((m) => !held.has(m.id));
              return before.length > 0 ? { messages: [...before, ...s.messages], olderHistory: null } : { olderHistory: null };
            });
            return true;
          },
          (e: unknown) => {
            console.error('Failed to load older messages:', e);
            loading = null;
            return false;
          },
        )),
    };
    show(id, newest, older);
    afterShown(() => void older.load());
  }

  return {
    ...INITIAL_CHAT_STATE,

    async loadFromDb() {
      try {
        const conversations = await loadConversations();
        const { totalTokensSaved } = await loadTotalSavings();
        set({ conversations, totalTokensSaved });
      } catch (e) {
        console.error('Failed to load from DB, using in-memory:', e);
      }
    },

    async loadMessagesForConversation(id) {
      try {
        await openMessages(id);
      } catch (e) {
        console.error('Failed to load messages:', e);
        showEmptyIfOpening(id);
      }
      void pullMessages(id)
        .then(async (written) => {
          if (written && get().activeConversationId === id) await showMessages(id);
        })
        .catch((e) => console.error('[chatStore] aiSync.pullMessages failed:', e));
    },

    setActiveConversation(id, options) {
      const switched = get().activeConversationId !== id;
      if (id !== null && !options?.skipLoad && switched) {
        // Drawn once, with its rows: an empty switch first would hold their answer behind its paint.
        set({ openingConversationId: id });
        setTimeout(() => showEmptyIfOpening(id), OPEN_WAIT_MS);
        void get().loadMessagesForConversation(id);
        return;
      }
      const load = id !== null && !options?.skipLoad ? get().loadMessagesForConversation(id) : null;
      set({ activeConversationId: id, openingConversationId: null });
      // The old conversation's messages never stand under the new one while it loads.
      if (id === null || options?.skipLoad || switched) set({ messages: [], olderHistory: null });
      void load;
    },

    async completeHistory() {
      for (let older = get().olderHistory; older !== null; ) {
        // A failed load leaves the newest rows; it was logged, and the next caller tries again.
        if (!(await older.load())) return;
        const next = get().olderHistory;
        if (next === older) return;
        older = next;
      }
    },

    async addConversation(conversation) {
      set((s) => ({ conversations: [conversation, ...s.conversations] }));
      try {
        await saveConversation(conversation);
      } catch (e) {
        console.error('[chatStore] saveConversation failed:', e);
      }
    },

    async deleteConversation(id) {
      set((s) => ({
        conversations: s.conversations.filter((c) => c.id !== id),
        ...(s.activeConversationId === id ? { activeConversationId: null, messages: [], olderHistory: null } : {}),
        ...(s.openingConversationId === id ? { openingConversationId: null } : {}),
      }));
      try {
        await deleteStoredConversation(id);
        set({ totalTokensSaved: (await loadTotalSavings()).totalTokensSaved });
      } catch (e) {
        console.error('[chatStore] deleteConversation failed:', e);
      }
    },

    async renameConversation(id, title) {
      set((s) => ({ conversations: s.conversations.map((c) => (c.id === id ? { ...c, title, autoTitled: false } : c)) }));
      try {
        await renameStoredConversation(id, title);
      } catch (e) {
        console.error('[chatStore] renameConversation failed:', e);
      }
    },

    async setAutoTitle(id, title) {
      set((s) => ({ conversations: s.conversations.map((c) => (c.id === id ? { ...c, title, autoTitled: true } : c)) }));
      try {
        await setStoredAutoTitle(id, title);
      } catch (e) {
        console.error('[chatStore] setAutoTitle failed:', e);
      }
    },

    setMessages: (messages) => set({ messages, olderHistory: null }),

    async addMessage(message) {
      set((s) => ({ messages: [...s.messages, message] }));
      try {
        await saveMessage(message);
      } catch (e) {
        console.error('[chatStore] saveMessage failed:', e);
      }
    },

    updateMessageContent: (id, text) =>
      set((s) => ({ messages: s.messages.map((m) => (m.id === id ? { ...m, content: m.content + text } : m)) })),

    updateMessage: (id, fields) =>
      set((s) => ({ messages: s.messages.map((m) => (m.id === id ? { ...m, ...fields } : m)) })),

    setSelectedModelId: (selectedModelId) => set({ selectedModelId }),
    setBudgetLevel: (budgetLevel) => set({ budgetLevel }),
    setLoading: (isLoading) => set({ isLoading }),
    setPendingSeedPrompt: (pendingSeedPrompt) => set({ pendingSeedPrompt }),

    addTokensSaved: (n) => set((s) => ({ totalTokensSaved: s.totalTokensSaved + (n && n > 0 ? n : 0) })),

    addMemoryPoint: (point) => set((s) => ({ memoryPoints: [...s.memoryPoints, point] })),

    resetForLogout: () =>
      set({
        conversations: [], messages: [], olderHistory: null, memoryPoints: [], activeConversationId: null, openingConversationId: null,
        totalTokensSaved: 0, isLoading: false,
      }),
  };
});
