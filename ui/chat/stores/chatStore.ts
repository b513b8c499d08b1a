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
}

export interface ChatActions {
  loadFromDb(): Promise<void>;
  loadMessagesForConversation(id: string): Promise<void>;
  setActiveConversation(id: string | null, options?: { skipLoad?: boolean }): void;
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
};

const cleaned = (messages: ChatMessage[]) =>
  messages.map((m) => (m.role === 'assistant' ? { ...m, content: stripOrvexTags(m.content) } : m));

export const useChatStore = create<ChatState & ChatActions>()((set, get) => {
  /** Loads and shows a conversation's messages unless another one became active meanwhile. */
  async function showMessages(id: string): Promise<void> {
    const messages = cleaned(await loadMessages(id));
    if (get().activeConversationId === id) set({ messages });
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
        await showMessages(id);
      } catch (e) {
        console.error('Failed to load messages:', e);
      }
      void pullMessages(id)
        .then(async (written) => {
          if (written && get().activeConversationId === id) await showMessages(id);
        })
        .catch((e) => console.error('[chatStore] aiSync.pullMessages failed:', e));
    },

    setActiveConversation(id, options) {
      const switched = get().activeConversationId !== id;
      set({ activeConversationId: id });
      // The old conversation's messages never stand under the new one while it loads.
      if (id === null || options?.skipLoad || switched) set({ messages: [] });
      if (id !== null && !options?.skipLoad) void get().loadMessagesForConversation(id);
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
        ...(s.activeConversationId === id ? { activeConversationId: null, messages: [] } : {}),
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

    setMessages: (messages) => set({ messages }),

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
      set({ conversations: [], messages: [], memoryPoints: [], activeConversationId: null, totalTokensSaved: 0, isLoading: false }),
  };
});
