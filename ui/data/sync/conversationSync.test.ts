import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatMessage } from '../chatRecords';
import { saveConversation, writeConversationLocal } from '../access/conversations';
import { loadMessages, writeMessageLocal } from '../access/messages';
import * as messages from '../access/messages';
import { getDb } from '../db/database';
import { processOutbox } from '../outbox/outbox';
import { useSettingsStore } from '../settings/settingsStore';
import { answer, installDataHost, type DataHost } from '../../test/dataHost';
import { pullDelta, pullMessages } from './conversationPull';
import { syncConversationTitle, syncCreateConversation, syncDeleteConversation, syncMessage } from './conversationSync';
import { extractItems, mapRemoteMessage } from './remoteRecords';

let data: DataHost;
const SITE = 'https://127.0.0.1:8443';

beforeEach(async () => {
  data = installDataHost({ AUTH_TOKEN: 'tok-1' });
  useSettingsStore.setState({ authUrl: `${SITE}/api/auth`, isConnectedToQuorlan: true });
  await getDb();
  signIn('u1');
  await writeConversationLocal({ id: 'c1', title: '', createdAt: '', updatedAt: '' });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  data.sqlite.close();
});

const signIn = (user: string) => data.sqlite.raw.prepare("UPDATE settings SET value = ? WHERE key = 'USER_ID'").run(user);
const setting = (key: string) => (data.sqlite.raw.prepare('SELECT value FROM settings WHERE key = ?').get(key) as any)?.value;
const outbox = () => data.sqlite.raw.prepare('SELECT * FROM outbox ORDER BY created_at').all() as any[];
const msg = (over: Partial<ChatMessage> = {}): ChatMessage => ({
  id: 'm1', convId: 'c1', role: 'assistant', content: 'hi', ts: '2024-01-01T00:00:01.000Z', tokensSaved: 0, recallCount: 0, ...over,
});
/** Answers GETs by path prefix; everything else 200 {}. */
function serve(routes: Record<string, unknown>) {
  data.respond = (req) => {
    const path = req.url.slice(SITE.length);
    for (const [prefix, json] of Object.entries(routes)) if (path.startsWith(prefix)) return answer(200, JSON.stringify(json));
    return answer(200, '{}');
  };
}

describe('pushes', () => {
  it('queue the exact bodies, encode ids in paths and send them under the queuing user only', async () => {
    data.respond = () => answer(503);
    await syncCreateConversation({ id: 'c/1', title: 'T', createdAt: '', updatedAt: '' });
    await syncConversationTitle('c/1', 'New', false);
    await syncDeleteConversation('c/1');
    await syncMessage(msg({ convId: 'c/1', tokensSaved: 9, costWithVanto: 1 }));
    expect(outbox().map((r) => [r.method, r.endpoint, r.body, r.kind, r.dedupe_key])).toEqual([
      ['POST', '/api/ai/conversations', '{"id":"c/1","title":"T"}', 'ai-conv-create', null],
      ['PATCH', '/api/ai/conversations/c%2F1', '{"title":"New","autoTitled":false}', 'ai-conv-title', 'c/1'],
      ['DELETE', '/api/ai/conversations/c%2F1', null, 'ai-conv-delete', 'c/1'],
      ['POST', '/api/ai/conversations/c%2F1/messages', '{"messages":[{"id":"m1","role":"assistant","content":"hi","ts":"2024-01-01T00:00:01.000Z"}]}', 'ai-msg', null],
    ]);

    // The next user never receives the first user's queued writes, and the owner mark is not sent.
    await processOutbox();
    data.sqlite.raw.prepare("UPDATE outbox SET next_retry_at = '2000-01-01T00:00:00.000Z'").run();
    data.requests.length = 0;
    data.respond = () => answer(200);
    signIn('u2');
    await syncMessage(msg({ id: 'm2' }));
    await processOutbox();
    expect(data.requests.map((r) => r.body)).toEqual([expect.stringContaining('"m2"')]);
    expect(Object.keys(data.requests[0]!.headers)).not.toContain('X-Tvk-Queued-For');
    expect(outbox()).toHaveLength(4);
    signIn('u1');
    await processOutbox();
    expect(outbox()).toHaveLength(0);
  });

  it('queue nothing and pull nothing while not connected, even with a user id', async () => {
    useSettingsStore.setState({ isConnectedToQuorlan: false });
    await syncMessage(msg());
    expect(await pullDelta()).toBe(false);
    expect(await pullMessages('c1')).toBe(false);
    expect(outbox()).toHaveLength(0);
    expect(data.requests).toHaveLength(0);
  });
});

describe('pullDelta', () => {
  it('writes, deletes and pulls messages of written conversations, tolerating Pascal case and wrappers', async () => {
    await saveConversation({ id: 'gone', title: 'old', createdAt: '', updatedAt: '' });
    await writeMessageLocal(msg({ convId: 'gone' }));
    serve({
      '/api/ai/conversations?sinceSeq=0': {
        items: [
          { Id: 'c1', Title: 'Remote', CreatedAtUtc: '2024-01-01T00:00:00.000Z', AutoTitled: false, Seq: 3 },
          { IsDeleted: true, Id: 'gone', Seq: 4 },
          { title: 'no id', seq: 7 },
        ],
      },
      '/api/ai/conversations/c1/messages?sinceSeq=0': [
        { id: 'x1', role: 'assistant', content: 'a', seq: 2, metaJson: '{"recallKeywords":["a",1]}' },
        { id: 'x2', role: 'system', content: 'skip', seq: 9 },
      ],
    });
    expect(await pullDelta()).toBe(true);
    const convs = data.sqlite.raw.prepare('SELECT id, title, auto_titled, updated_at FROM conversations').all();
    expect(convs).toEqual([{ id: 'c1', title: 'Remote', auto_titled: 0, updated_at: '1970-01-01T00:00:00.000Z' }]);
    expect(data.sqlite.raw.prepare("SELECT COUNT(*) AS n FROM messages WHERE conv_id = 'gone'").get()).toEqual({ n: 0 });
    expect(setting('ai_sync_conv_seq:u1')).toBe('7');
    expect(JSON.parse(setting('ai_sync_msg_seq:u1'))).toEqual({ c1: 2 });
    expect((await loadMessages('c1'))[0]!.recallKeywords).toEqual(['a', '1']);
  });

  it('keeps the cursor below an element whose local write failed, whatever the order', async () => {
    serve({ '/api/ai/conversations/c1/messages': { messages: [{ id: 'ok1', role: 'user', seq: 8 }, { id: 'bad', role: 'user', seq: 5 }, { id: 'ok2', role: 'user', seq: 6 }] } });
    const real = messages.writeMessageLocal;
    vi.spyOn(messages, 'writeMessageLocal').mockImplementation(async (m) => {
      if (m.id === 'bad') throw new Error('disk full');
      return real(m);
    });
    expect(await pullMessages('c1')).toBe(true);
    expect(JSON.parse(setting('ai_sync_msg_seq:u1'))).toEqual({ c1: 4 });
  });

  it('leaves the cursors alone on a failed request', async () => {
    data.respond = () => answer(500);
    expect(await pullDelta()).toBe(false);
    expect(setting('ai_sync_conv_seq:u1')).toBeUndefined();
  });
});

describe('pulled messages', () => {
  it('merge over the local row: figures the record lacks keep their local values', async () => {
    await writeMessageLocal(msg({ id: 'm1', content: 'mine', costWithVanto: 0.02, costWithoutVanto: 0.1, recallCount: 2, recallKeywords: ['k'], tokensSaved: 40 }));
    serve({ '/api/ai/conversations/c1/messages': [{ id: 'm1', role: 'assistant', content: 'mine', tokensSaved: null, seq: 1 }, { id: 'new', role: 'user', seq: 2 }] });
    await pullMessages('c1');
    const [mine, fresh] = await loadMessages('c1').then((list) => [list.find((m) => m.id === 'm1')!, list.find((m) => m.id === 'new')!]);
    expect(mine).toMatchObject({ costWithVanto: 0.02, costWithoutVanto: 0.1, recallCount: 2, recallKeywords: ['k'], tokensSaved: 40 });
    expect(fresh).toMatchObject({ content: '', tokensSaved: 0, recallCount: 0, costWithVanto: 0 });
  });

  it.each([
    [[{ id: 'a' }], [{ id: 'a' }]],
    [{ items: [1], data: [2] }, [1]],
    [{ data: [2] }, [2]],
    [{ items: 'x' }, []],
    ['text', []],
  ])('extractItems(%j) → %j', (json, list) => expect(extractItems(json)).toEqual(list));

  it('maps money with the Usd variants and ignores wrong types', () => {
    const m = mapRemoteMessage({ Id: 'm', Role: 'assistant', CustomerChargeUsd: 0.5, grossSavingsUsd: 1, mode: 'weird', tier: '', firstTurn: 'yes' }, 'c')!.message;
    expect(m).toMatchObject({ customerCharge: 0.5, grossSavings: 1, convId: 'c' });
    expect(m.mode).toBeUndefined();
    expect(m.tier).toBeUndefined();
    expect(m.firstTurn).toBeUndefined();
  });
});
