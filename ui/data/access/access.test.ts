import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatMessage } from '../chatRecords';
import { getDb } from '../db/database';
import * as sync from '../sync/conversationSync';
import { installDataHost, type DataHost } from '../../test/dataHost';
import { loadConversations, renameConversation, saveConversation, deleteConversation } from './conversations';
import { loadKnowledgeDocs, saveKnowledgeDoc, toggleKnowledgeDocPinned } from './knowledgeDocs';
import { loadMessages, loadTotalSavings, loadTotalTokensUsed, saveMessage } from './messages';
import { getModelsLastUpdated, loadModels, saveModels } from './modelCache';
import { loadSetting, saveSetting } from './settingsTable';
import { wipeAllUserData } from './wipe';

let data: DataHost;

beforeEach(async () => {
  data = installDataHost();
  await getDb();
});
afterEach(() => {
  vi.restoreAllMocks();
  data.sqlite.close();
});

const signIn = (user: string) => data.sqlite.raw.prepare("UPDATE settings SET value = ? WHERE key = 'USER_ID'").run(user);
const conv = (id: string, updatedAt: string, autoTitled?: boolean) => ({
  id, title: `T ${id}`, createdAt: '2024-01-01T00:00:00.000Z', updatedAt, autoTitled,
});
const msg = (over: Partial<ChatMessage> = {}): ChatMessage => ({
  id: 'm1', convId: 'c1', role: 'assistant', content: 'hello', ts: '2024-01-01T00:00:01.000Z', tokensSaved: 5, recallCount: 0, ...over,
});
const messageRow = (id = 'm1') => data.sqlite.raw.prepare('SELECT * FROM messages WHERE id = ?').get(id) as any;

describe('with nobody signed in', () => {
  it('reads nothing, writes nothing, syncs nothing and refuses to wipe', async () => {
    const syncMessage = vi.spyOn(sync, 'syncMessage');
    await saveConversation(conv('c1', '2024-01-02T00:00:00.000Z'));
    await saveMessage(msg());
    expect(await loadConversations()).toEqual([]);
    expect(await loadMessages('c1')).toEqual([]);
    expect(await loadTotalSavings()).toEqual({ totalTokensSaved: 0, totalCostSaved: 0 });
    expect(data.sqlite.raw.prepare('SELECT COUNT(*) AS n FROM messages').get()).toEqual({ n: 0 });
    expect(syncMessage).not.toHaveBeenCalled();
    await expect(wipeAllUserData()).rejects.toThrow('Ingen innlogget bruker — logg inn før nullstilling');
  });
});

describe('conversations', () => {
  beforeEach(() => signIn('u1'));

  it('lists the user’s conversations newest first with autoTitled read back', async () => {
    await saveConversation(conv('old', '2024-01-01T00:00:00.000Z', false));
    await saveConversation(conv('new', '2024-02-01T00:00:00.000Z'));
    data.sqlite.raw.prepare("INSERT INTO conversations VALUES ('other', 't', '', '2025-01-01', 1, 'u2')").run();
    expect((await loadConversations()).map((c) => [c.id, c.autoTitled])).toEqual([
      ['new', true],
      ['old', false],
    ]);
  });

  it('rename sets the title, auto_titled 0 and syncs after the write', async () => {
    const title = vi.spyOn(sync, 'syncConversationTitle');
    await saveConversation(conv('c1', '2024-01-01T00:00:00.000Z'));
    await renameConversation('c1', 'Mine');
    expect(data.sqlite.raw.prepare('SELECT title, auto_titled FROM conversations').get()).toEqual({ title: 'Mine', auto_titled: 0 });
    expect(title).toHaveBeenCalledWith('c1', 'Mine', false);
  });

  it('delete removes the conversation and its messages of this user only', async () => {
    await saveConversation(conv('c1', '2024-01-01T00:00:00.000Z'));
    await saveMessage(msg());
    data.sqlite.raw.prepare("INSERT INTO conversations VALUES ('c1-u2', 't', '', '', 1, 'u2')").run();
    data.sqlite.raw.prepare("INSERT INTO messages (id, conv_id, role, content, ts, user_id) VALUES ('m2', 'c1-u2', 'user', 'x', '', 'u2')").run();
    await deleteConversation('c1');
    await deleteConversation('c1-u2');
    expect(data.sqlite.raw.prepare('SELECT id FROM messages').all()).toEqual([{ id: 'm2' }]);
    expect(data.sqlite.raw.prepare('SELECT id FROM conversations').all()).toEqual([{ id: 'c1-u2' }]);
  });
});

describe('messages', () => {
  beforeEach(async () => {
    signIn('u1');
    await saveConversation(conv('c1', '2024-01-01T00:00:00.000Z'));
  });

  it('writes all 34 columns and reads a full message back unchanged', async () => {
    const full = msg({
      modelUsed: 'gpt-x', routingReason: 'cheap', originalTokens: 100, compressedTokens: 40, compressionRatio: 0.6,
      recallKeywords: ['a', 'b'], recallSources: [{ snippet: 's', turnNumber: 2, score: 0.5, ts: 't' }],
      costWithVanto: 1, costWithoutVanto: 2, customerCharge: 0.1, grossSavings: 0.2, customerSavings: 0.3,
      quorlanProfit: 0.05, bonusBurn: 0.01, balanceAfter: 9.5, listpriceUsd: 0.4, customerType: 'credit', tier: 'fast',
      enterpriseDiscountPctApplied: 10, mode: 'degraded', firstTurn: false, balanceEstimated: true, requestId: 'r1',
      tokensSavedCustomer: 3, tokensSavedQuorlan: 2,
      kvrData: { confidence: 80, level: 'high', sources: [], alignment: 'passed', alignmentChecks: [], processId: 'p', processSteps: [], sourceCount: 0 },
      billingDegradedReason: 'memory only',
    });
    await saveMessage(full);
    expect(Object.keys(messageRow())).toHaveLength(34);
    const { billingDegradedReason: _, ...stored } = full;
    expect(await loadMessages('c1')).toEqual([stored]);
  });

  it('writes the defaults of absent fields', async () => {
    await saveMessage(msg({ modelUsed: '', recallKeywords: [] }));
    expect(messageRow()).toMatchObject({
      compression_ratio: 0, customer_charge: 0, balance_after: null, customer_type: null, model_used: null,
      recall_keywords: null, kvr_data: null, mode: null, first_turn: null, balance_estimated: null, recall_sources: null,
      user_id: 'u1',
    });
  });

  it.each([
    ['mode', 'degraded', 'mode', 'degraded'],
    ['mode', 'turbo', 'mode', undefined],
    ['customer_type', 'api', 'customerType', 'api'],
    ['customer_type', 'enterprise', 'customerType', undefined],
    ['first_turn', null, 'firstTurn', undefined],
    ['first_turn', 0, 'firstTurn', false],
    ['first_turn', 1, 'firstTurn', true],
    ['balance_estimated', 2, 'balanceEstimated', undefined],
    ['customer_charge', null, 'customerCharge', undefined],
    ['balance_after', null, 'balanceAfter', null],
    ['listprice_usd', 0, 'listpriceUsd', undefined],
    ['listprice_usd', 0.25, 'listpriceUsd', 0.25],
    ['enterprise_discount_pct_applied', 0, 'enterpriseDiscountPctApplied', undefined],
    ['model_used', '', 'modelUsed', undefined],
    ['tier', '', 'tier', undefined],
    ['request_id', null, 'requestId', undefined],
    ['kvr_data', '{broken', 'kvrData', undefined],
    ['recall_keywords', 'a, b, ,c', 'recallKeywords', ['a', 'b', 'c']],
    ['recall_keywords', '[]', 'recallKeywords', []],
    ['recall_keywords', '[1,2]', 'recallKeywords', ['1', '2']],
    ['recall_keywords', '[not json', 'recallKeywords', ['[not json']],
    ['recall_keywords', '', 'recallKeywords', undefined],
    ['recall_sources', '[{"turnNumber":1}]', 'recallSources', undefined],
    ['recall_sources', '[{"snippet":"s","score":"high","ts":""}]', 'recallSources', [{ snippet: 's' }]],
    ['recall_sources', '{"snippet":"s"}', 'recallSources', undefined],
  ])('stored %s = %j reads back as %s = %j', async (column, stored, field, expected) => {
    await saveMessage(msg());
    data.sqlite.raw.prepare(`UPDATE messages SET ${column} = ?`).run(stored);
    const [read] = await loadMessages('c1');
    if (expected === undefined) expect(read).not.toHaveProperty(field);
    else expect((read as any)[field]).toEqual(expected);
  });

  it('stores a white-space message without syncing it', async () => {
    const syncMessage = vi.spyOn(sync, 'syncMessage');
    await saveMessage(msg({ content: ' \n\t' }));
    expect(messageRow()).toBeDefined();
    expect(syncMessage).not.toHaveBeenCalled();
    await saveMessage(msg({ id: 'm2', content: 'x' }));
    expect(syncMessage).toHaveBeenCalledTimes(1);
  });

  it('totals savings per row and tokens of assistant rows of this user', async () => {
    await saveMessage(msg({ id: 'a', tokensSaved: 10, customerSavings: 0.5, compressedTokens: 7 }));
    await saveMessage(msg({ id: 'b', tokensSaved: 5, costWithVanto: 3, costWithoutVanto: 1, compressedTokens: 3 }));
    await saveMessage(msg({ id: 'c', role: 'user', tokensSaved: 1, compressedTokens: 100 }));
    data.sqlite.raw.prepare("UPDATE messages SET cost_with_vanto = NULL WHERE id = 'c'").run();
    signIn('u2');
    await saveConversation(conv('c1', '2024-01-01T00:00:00.000Z'));
    await saveMessage(msg({ id: 'd', convId: 'c1', tokensSaved: 1000 }));
    signIn('u1');
    expect(await loadTotalSavings()).toEqual({ totalTokensSaved: 16, totalCostSaved: 2.5 });
    expect(await loadTotalTokensUsed()).toBe(10);
  });
});

describe('settings table', () => {
  it('refuses a secret key before touching the database and writes others', async () => {
    const before = data.host.calls.length;
    await expect(saveSetting('AUTH_TOKEN', 't')).rejects.toThrow(
      "[persistence] Refusing to write secret 'AUTH_TOKEN' to SQLite. Use storeCredential() from src/lib/credentials instead.",
    );
    expect(data.host.calls.length).toBe(before);
    await saveSetting('VANTO_ENDPOINT', 'https://x.example');
    expect(await loadSetting('VANTO_ENDPOINT')).toBe('https://x.example');
    expect(await loadSetting('NOPE')).toBeNull();
  });
});

describe('knowledge documents and the model cache', () => {
  it('flips the pin of the user’s document, NULL becoming 0', async () => {
    signIn('u1');
    await saveKnowledgeDoc({ id: 'k1', filename: 'a', content: 'x', pinned: false, created_at: '1' });
    await toggleKnowledgeDocPinned('k1');
    expect((await loadKnowledgeDocs())[0]!.pinned).toBe(1);
    data.sqlite.raw.prepare('UPDATE knowledge_docs SET pinned = NULL').run();
    await toggleKnowledgeDocPinned('k1');
    expect((await loadKnowledgeDocs())[0]!.pinned).toBe(0);
    await expect(saveKnowledgeDoc({ id: 'k1', filename: 'a', content: 'x', pinned: false, created_at: '1' })).rejects.toMatch(/UNIQUE/);
  });

  it('saves models with one time and reports it as the last update', async () => {
    const model = (id: string, provider: string) => ({
      id, name: id, provider, provider_key: provider, input_price_per_1k: 1, output_price_per_1k: 2, available: true,
    });
    await saveModels([model('b', 'p2'), model('a', 'p2'), model('z', 'p1')]);
    const models = await loadModels();
    expect(models.map((m) => m.id)).toEqual(['z', 'a', 'b']);
    expect(new Set(models.map((m) => m.updated_at)).size).toBe(1);
    expect(await getModelsLastUpdated()).toBe(models[0]!.updated_at);
  });
});

describe('wipeAllUserData', () => {
  it('counts and deletes the user’s rows and cursors, leaving other users, settings and the outbox', async () => {
    signIn('u1');
    await saveConversation(conv('c1', '2024-01-01T00:00:00.000Z'));
    await saveMessage(msg());
    await saveMessage(msg({ id: 'm2' }));
    data.sqlite.raw.prepare("INSERT INTO audit_log VALUES ('a1', 'u1', 'c', 'a', NULL, 't')").run();
    data.sqlite.raw.prepare("INSERT INTO audit_log VALUES ('a2', 'u2', 'c', 'a', NULL, 't')").run();
    data.sqlite.raw.prepare("INSERT INTO settings VALUES ('ai_sync_conv_seq:u1', '5'), ('ai_sync_msg_seq:u1', '{}'), ('ai_sync_conv_seq:u2', '9')").run();
    data.sqlite.raw.prepare("INSERT INTO outbox (id, endpoint, method, created_at, next_retry_at, kind) VALUES ('o', '/x', 'PUT', '', '', 'k')").run();
    expect(await wipeAllUserData()).toEqual({
      conversations: 1, messages: 2, knowledgeDocs: 0, labResults: 0, analyticsEvents: 0, auditEvents: 1,
    });
    const keys = data.sqlite.raw.prepare("SELECT key FROM settings WHERE key LIKE 'ai_sync%'").all();
    expect(keys).toEqual([{ key: 'ai_sync_conv_seq:u2' }]);
    expect(data.sqlite.raw.prepare('SELECT id FROM audit_log').all()).toEqual([{ id: 'a2' }]);
    expect(data.sqlite.raw.prepare('SELECT COUNT(*) AS n FROM outbox').get()).toEqual({ n: 1 });
  });
});
