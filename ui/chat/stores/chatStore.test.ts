import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import type { ChatMessage, Conversation } from '../../data/chatRecords';
import * as messagesAccess from '../../data/access/messages';
import { saveMessage } from '../../data/access/messages';
import { saveConversation } from '../../data/access/conversations';
import { getDb } from '../../data/db/database';
import * as sync from '../../data/sync/conversationPull';
import { installDataHost, type DataHost } from '../../test/dataHost';
import { FIRST_ROWS, INITIAL_CHAT_STATE, OPEN_WAIT_MS, useChatStore } from './chatStore';

let data: DataHost;

beforeEach(async () => {
  data = installDataHost();
  await getDb();
  data.sqlite.raw.prepare("UPDATE settings SET value = 'u1' WHERE key = 'USER_ID'").run();
});
afterEach(() => {
  useChatStore.setState(INITIAL_CHAT_STATE);
  vi.restoreAllMocks();
  data.sqlite.close();
});

const conv = (id: string, updatedAt = '2024-01-01T00:00:00.000Z'): Conversation => ({ id, title: `T ${id}`, createdAt: updatedAt, updatedAt });
const msg = (id: string, convId: string, over: Partial<ChatMessage> = {}): ChatMessage => ({
  id, convId, role: 'assistant', content: 'hi', ts: `2024-01-01T00:00:0${id.slice(-1)}.000Z`, tokensSaved: 0, recallCount: 0, ...over,
});
const store = () => useChatStore.getState();

/** Each change of what the page shows: the active conversation and its messages' ids. */
function recordShown(): [string | null, string[]][] {
  const seen: [string | null, string[]][] = [];
  const stop = useChatStore.subscribe((s, before) => {
    if (s.activeConversationId !== before.activeConversationId || s.messages !== before.messages) {
      seen.push([s.activeConversationId, s.messages.map((m) => m.id)]);
    }
  });
  onTestFinished(stop);
  return seen;
}

describe('loading', () => {
  it('loads conversations and the saved total', async () => {
    await store().addConversation(conv('a', '2024-01-01T00:00:00.000Z'));
    await store().addConversation(conv('b', '2024-02-01T00:00:00.000Z'));
    await saveMessage(msg('m1', 'a', { tokensSaved: 7 }));
    useChatStore.setState(INITIAL_CHAT_STATE);
    await store().loadFromDb();
    expect(store().conversations.map((c) => c.id)).toEqual(['b', 'a']);
    expect(store().totalTokensSaved).toBe(7);
  });

  it('cleans assistant messages on load and leaves user messages as they are', async () => {
    await saveConversation(conv('a'));
    await saveMessage(msg('m1', 'a', { role: 'user', content: '[CTX] mine' }));
    await saveMessage(msg('m2', 'a', { content: '[ROUTE] r\nAnswer' }));
    store().setActiveConversation('a');
    await vi.waitFor(() => expect(store().messages.map((m) => m.content)).toEqual(['[CTX] mine', 'Answer']));
  });

  it('skipLoad shows an empty list at once and reads nothing', async () => {
    const load = vi.spyOn(messagesAccess, 'loadMessages');
    useChatStore.setState({ messages: [msg('m1', 'x')] });
    store().setActiveConversation('a', { skipLoad: true });
    expect(store()).toMatchObject({ activeConversationId: 'a', messages: [] });
    expect(load).not.toHaveBeenCalled();
  });

  it('never shows one conversation’s messages under another after a quick switch', async () => {
    await saveConversation(conv('slow'));
    await saveConversation(conv('fast'));
    await saveMessage(msg('m1', 'slow'));
    await saveMessage(msg('m2', 'fast'));
    const real = messagesAccess.loadMessages;
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    vi.spyOn(messagesAccess, 'loadMessages').mockImplementation(async (id) => {
      const list = await real(id);
      if (id === 'slow') await gate;
      return list;
    });
    useChatStore.setState({ activeConversationId: 'old', messages: [msg('m0', 'old')] });
    const seen = recordShown();
    store().setActiveConversation('slow');
    store().setActiveConversation('fast');
    await vi.waitFor(() => expect(store().messages.map((m) => m.id)).toEqual(['m2']));
    release();
    await new Promise((r) => setTimeout(r, 20));
    expect(store()).toMatchObject({ activeConversationId: 'fast', messages: [expect.objectContaining({ id: 'm2' })] });
    expect(seen.every(([active, ids]) => ids.every((id) => id === ({ old: 'm0', fast: 'm2' } as Record<string, string>)[active ?? '']))).toBe(true);
  });

  it('a chosen conversation is drawn once, with its rows, while the current one stays until then', async () => {
    await saveConversation(conv('a'));
    await saveMessage(msg('m1', 'a'));
    useChatStore.setState({ activeConversationId: 'old', messages: [msg('m0', 'old')] });
    const seen = recordShown();
    store().setActiveConversation('a');
    await vi.waitFor(() => expect(store().activeConversationId).toBe('a'));
    expect(seen).toEqual([['a', ['m1']]]);
  });

  it('a slow read shows the chosen conversation empty after a moment, then its rows', async () => {
    await saveConversation(conv('a'));
    await saveMessage(msg('m1', 'a'));
    const real = messagesAccess.loadMessages;
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    vi.spyOn(messagesAccess, 'loadMessages').mockImplementation(async (id, range) => {
      await gate;
      return real(id, range);
    });
    useChatStore.setState({ activeConversationId: 'old', messages: [msg('m0', 'old')] });
    store().setActiveConversation('a');
    expect(store()).toMatchObject({ activeConversationId: 'old', openingConversationId: 'a' });
    await new Promise((r) => setTimeout(r, OPEN_WAIT_MS + 20));
    expect(store()).toMatchObject({ activeConversationId: 'a', messages: [], openingConversationId: null });
    release();
    await vi.waitFor(() => expect(store().messages.map((m) => m.id)).toEqual(['m1']));
  });

  it.each([
    ['deleted', () => store().deleteConversation('a')],
    ['left for none', () => store().setActiveConversation(null)],
    ['left for a new one', () => store().setActiveConversation('new', { skipLoad: true })],
  ])('a conversation %s while it opens is not shown', async (_, leave) => {
    await saveConversation(conv('a'));
    await saveMessage(msg('m1', 'a'));
    useChatStore.setState({ activeConversationId: 'old', messages: [msg('m0', 'old')] });
    store().setActiveConversation('a');
    await leave();
    await new Promise((r) => setTimeout(r, OPEN_WAIT_MS + 20));
    expect(store().activeConversationId).not.toBe('a');
    expect(store().messages.map((m) => m.id)).not.toContain('m1');
  });

  it('reloads after a pull that brought new messages while the conversation is still active', async () => {
    await saveConversation(conv('a'));
    vi.spyOn(sync, 'pullMessages').mockImplementation(async (id) => {
      await saveMessage(msg('m9', id, { content: 'pulled' }));
      return true;
    });
    store().setActiveConversation('a');
    await vi.waitFor(() => expect(store().messages.map((m) => m.content)).toEqual(['pulled']));
  });

  it('logs a failed pull', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(sync, 'pullMessages').mockRejectedValue(new Error('offline'));
    await store().loadMessagesForConversation('a');
    await vi.waitFor(() => expect(error).toHaveBeenCalledWith('[chatStore] aiSync.pullMessages failed:', expect.any(Error)));
  });
});

describe('a long conversation', () => {
  /** `count` stored messages of conversation `a`, a second apart; the `tied` before the first one shown are of its time. */
  async function storeLong(count: number, tied = 0): Promise<string[]> {
    await saveConversation(conv('a'));
    const firstShown = count - FIRST_ROWS;
    const ids = Array.from({ length: count }, (_, i) => `m${String(i).padStart(4, '0')}`);
    for (const [i, id] of ids.entries()) {
      const second = i < firstShown && i >= firstShown - tied ? firstShown : i;
      await saveMessage(msg(id, 'a', { ts: new Date(Date.UTC(2024, 0, 1) + second * 1000).toISOString() }));
    }
    return ids;
  }

  /** Holds the load of the older rows until released. */
  function holdOlderRows() {
    const real = messagesAccess.loadMessages;
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const older = vi.spyOn(messagesAccess, 'loadMessages').mockImplementation(async (id, range) => {
      const rows = await real(id, range);
      if (range && 'upTo' in range) await gate;
      return rows;
    });
    return { release, older };
  }

  it.each([
    ['fewer rows than are drawn first', FIRST_ROWS - 1, 0],
    ['exactly the rows drawn first', FIRST_ROWS, 0],
    ['more rows, some of the same time as the first one shown', FIRST_ROWS + 25, 3],
  ])('opens with %s and ends with every row once, in order', async (_, count, tied) => {
    const ids = await storeLong(count, tied);
    const { release } = holdOlderRows();
    store().setActiveConversation('a');
    await vi.waitFor(() => expect(store().messages.length).toBeGreaterThan(0));
    expect(store().messages.map((m) => m.id)).toEqual(ids.slice(-FIRST_ROWS));
    release();
    await store().completeHistory();
    expect(store().messages.map((m) => m.id)).toEqual(ids);
    expect(store().olderHistory).toBeNull();
  });

  it('a reader of the whole history waits for the older rows, and what changed meanwhile stays', async () => {
    const ids = await storeLong(FIRST_ROWS + 10);
    const { release } = holdOlderRows();
    store().setActiveConversation('a');
    await vi.waitFor(() => expect(store().olderHistory).not.toBeNull());
    const last = ids[ids.length - 1]!;
    store().updateMessage(last, { content: 'edited' });
    let complete = false;
    const reading = store().completeHistory().then(() => (complete = true));
    await new Promise((r) => setTimeout(r, 600));
    expect(complete).toBe(false);
    expect(store().messages).toHaveLength(FIRST_ROWS);
    release();
    await reading;
    expect(store().messages.map((m) => m.id)).toEqual(ids);
    expect(store().messages.at(-1)!.content).toBe('edited');
  });

  it('older rows never land in a conversation opened meanwhile', async () => {
    await storeLong(FIRST_ROWS + 10);
    await saveConversation(conv('b'));
    await saveMessage(msg('b1', 'b'));
    const { release } = holdOlderRows();
    store().setActiveConversation('a');
    await vi.waitFor(() => expect(store().olderHistory).not.toBeNull());
    const reading = store().completeHistory();
    store().setActiveConversation('b');
    await vi.waitFor(() => expect(store().messages.map((m) => m.id)).toEqual(['b1']));
    release();
    await reading;
    await new Promise((r) => setTimeout(r, 20));
    expect(store().messages.map((m) => m.id)).toEqual(['b1']);
  });

  it('a failed load of the older rows is logged and tried again by the next reader', async () => {
    const ids = await storeLong(FIRST_ROWS + 10);
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const real = messagesAccess.loadMessages;
    let failures = 1;
    vi.spyOn(messagesAccess, 'loadMessages').mockImplementation(async (id, range) => {
      if (range && 'upTo' in range && failures-- > 0) throw new Error('busy');
      return real(id, range);
    });
    store().setActiveConversation('a');
    await vi.waitFor(() => expect(error).toHaveBeenCalledWith('Failed to load older messages:', expect.any(Error)));
    expect(store().messages).toHaveLength(FIRST_ROWS);
    await store().completeHistory();
    expect(store().messages.map((m) => m.id)).toEqual(ids);
  });
});

describe('conversations', () => {
  it('deleting the active one empties the messages, clears the id and reloads the total', async () => {
    await store().addConversation(conv('a'));
    await store().addMessage(msg('m1', 'a', { tokensSaved: 4 }));
    useChatStore.setState({ activeConversationId: 'a', totalTokensSaved: 99 });
    await store().deleteConversation('a');
    expect(store()).toMatchObject({ conversations: [], activeConversationId: null, messages: [], totalTokensSaved: 0 });
  });

  it.each([
    ['renameConversation', false],
    ['setAutoTitle', true],
  ] as const)('%s sets the title and autoTitled %s', async (action, autoTitled) => {
    await store().addConversation(conv('a'));
    await store()[action]('a', 'New');
    expect(store().conversations[0]).toMatchObject({ title: 'New', autoTitled });
    expect(data.sqlite.raw.prepare('SELECT title, auto_titled FROM conversations').get()).toEqual({ title: 'New', auto_titled: autoTitled ? 1 : 0 });
  });

  it('keeps the in-memory change when the data layer fails', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    data.sqlite.close();
    await expect(store().addConversation(conv('a'))).resolves.toBeUndefined();
    await expect(store().addMessage(msg('m1', 'a'))).resolves.toBeUndefined();
    expect(store().conversations.map((c) => c.id)).toEqual(['a']);
    expect(store().messages.map((m) => m.id)).toEqual(['m1']);
    expect(error).toHaveBeenCalled();
  });
});

describe('messages in memory', () => {
  it('appends streamed text and merges fields only into a message it holds', () => {
    useChatStore.setState({ messages: [msg('m1', 'a', { content: 'Hel' })] });
    store().updateMessageContent('m1', 'lo');
    store().updateMessage('m1', { tokensSaved: 3 });
    store().updateMessage('nope', { tokensSaved: 9 });
    store().updateMessageContent('nope', 'x');
    expect(store().messages).toEqual([msg('m1', 'a', { content: 'Hello', tokensSaved: 3 })]);
  });

  it.each([
    [5, 15],
    [-3, 10],
    [undefined, 10],
    [0, 10],
  ])('addTokensSaved(%j) gives %j', (n, expected) => {
    useChatStore.setState({ totalTokensSaved: 10 });
    store().addTokensSaved(n);
    expect(store().totalTokensSaved).toBe(expected);
  });
});

describe('resetForLogout', () => {
  it('clears the user’s state and keeps the chosen model, budget and seed prompt', () => {
    useChatStore.setState({
      conversations: [conv('a')], activeConversationId: 'a', messages: [msg('m1', 'a')], totalTokensSaved: 5,
      memoryPoints: [{ turn: 1, memory: 10 }], isLoading: true,
    });
    store().setSelectedModelId('claude-sonnet');
    store().setBudgetLevel(5);
    store().setPendingSeedPrompt({ text: 'hi', autoSend: false });
    store().resetForLogout();
    expect(store()).toMatchObject({
      conversations: [], activeConversationId: null, messages: [], totalTokensSaved: 0, memoryPoints: [], isLoading: false,
      selectedModelId: 'claude-sonnet', budgetLevel: 5, pendingSeedPrompt: { text: 'hi', autoSend: false },
    });
  });
});
