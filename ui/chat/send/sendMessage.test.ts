import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { translate } from '../../shared/i18n/i18n';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { FIRST_ROWS, useChatStore } from '../stores/chatStore';
import * as messagesAccess from '../../data/access/messages';
import { useStreamingStore } from '../stores/streamingStore';
import { installSendHarness, resetSendHarness, storedMessages, type SendHarness } from '../../test/sendHarness';
import { sendMessage, stopGeneration } from './sendMessage';
import { useSaveStatusStore } from './saveAnswer';
import { syncMessage } from '../../data/sync/conversationSync';

vi.mock('../../data/sync/conversationSync', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../data/sync/conversationSync')>()),
  syncMessage: vi.fn(async () => {}),
}));

const en = (key: string) => translate('en', key);
let h: SendHarness;

beforeEach(async () => {
  h = await installSendHarness();
});
afterEach(() => resetSendHarness(h));

/** Starts a send and runs it up to the relay request. */
async function start(prompt: string): Promise<{ sending: Promise<void> }> {
  const before = h.streamRequests.length;
  const sending = sendMessage({ draft: prompt, attachedFiles: [] });
  for (let i = 0; i < 500 && h.streamRequests.length === before; i++) await h.advance(1);
  expect(h.streamRequests.length).toBe(before + 1);
  return { sending };
}

const answer = () => useChatStore.getState().messages.filter((m) => m.role === 'assistant').at(-1)!;

describe('request', () => {
  it('stores the user message first and sends the system prompt, history and product headers', async () => {
    const { sending: sending } = await start('Hello there');
    expect(storedMessages(h).map((m) => m.role)).toEqual(['user', 'assistant']);
    const req = h.streamRequests[0]!;
    const convId = useChatStore.getState().activeConversationId!;
    expect(req.url).toBe('https://api.quorlan.example/v1/chat/completions');
    expect(req.headers).toMatchObject({
      'Content-Type': 'application/json',
      'X-Vanto-Key': 'vk-old-secret',
      Authorization: 'Bearer tok-1',
      'X-Client-Id': 'tvk',
      'X-Vanto-Budget': '3',
      'X-Vanto-Conversation-Id': convId,
    });
    const body = JSON.parse(req.body!);
    expect(body.stream).toBe(true);
    expect(body.messages[0]).toEqual({ role: 'system', content: expect.stringContaining('You are running inside Vanto Desktop Command') });
    expect(body.messages.at(-1)).toEqual({ role: 'user', content: 'Hello there' });
    h.fire(['chat-stream-done']);
    await h.advance(100);
    await h.until(sending);

    const { sending: second } = await start('Again');
    expect(h.streamRequests[1]!.headers['X-Client-Request-Id']).not.toBe(req.headers['X-Client-Request-Id']);
    h.fire(['chat-stream-done']);
    await h.advance(100);
    await h.until(second);
  });

  it('a send just after opening a long conversation waits for its older rows and carries all of them', async () => {
    const count = FIRST_ROWS + 15;
    const at = (i: number) => new Date(Date.UTC(2024, 0, 1) + i * 1000).toISOString();
    h.sqlite.raw.prepare("INSERT INTO conversations (id, title, created_at, updated_at, user_id) VALUES ('long', 'Long', ?, ?, 'u1')").run(at(0), at(0));
    const insert = h.sqlite.raw.prepare("INSERT INTO messages (id, conv_id, role, content, ts, user_id) VALUES (?, 'long', ?, ?, ?, 'u1')");
    for (let i = 0; i < count; i++) insert.run(`h${i}`, i % 2 ? 'assistant' : 'user', `turn ${i}`, at(i));
    const real = messagesAccess.loadMessages;
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    vi.spyOn(messagesAccess, 'loadMessages').mockImplementation(async (id, range) => {
      const rows = await real(id, range);
      if (range && 'upTo' in range) await gate;
      return rows;
    });
    useChatStore.getState().setActiveConversation('long');
    for (let i = 0; i < 200 && useChatStore.getState().messages.length === 0; i++) await h.advance(1);
    expect(useChatStore.getState().messages).toHaveLength(FIRST_ROWS);

    const sending = sendMessage({ draft: 'Next', attachedFiles: [] });
    await h.advance(1000);
    expect(h.streamRequests).toHaveLength(0);
    release();
    for (let i = 0; i < 500 && h.streamRequests.length === 0; i++) await h.advance(1);
    const sent = (JSON.parse(h.streamRequests[0]!.body!).messages as { content: unknown }[]).map((m) => m.content);
    expect(sent.filter((c) => typeof c === 'string' && /^turn \d+$/.test(c))).toEqual(Array.from({ length: count }, (_, i) => `turn ${i}`));
    expect(sent.at(-1)).toBe('Next');
    h.fire(['chat-stream-done']);
    await h.advance(100);
    await h.until(sending);
  });

  it('ignores a second send while one streams, and a blank draft', async () => {
    const { sending: sending } = await start('first');
    await h.until(sendMessage({ draft: 'second', attachedFiles: [] }));
    await h.until(sendMessage({ draft: '   ', attachedFiles: [] }));
    expect(useChatStore.getState().messages.filter((m) => m.role === 'user')).toHaveLength(1);
    h.fire(['chat-stream-done']);
    await h.advance(100);
    await h.until(sending);
  });
});

describe('streamed answer', () => {
  it('fills the answer from chunks and headers and stores it once the display has caught up', async () => {
    const { sending: sending } = await start('Hi');
    const id = answer().id;
    expect(useStreamingStore.getState().messageId).toBe(id);
    const long = 'x'.repeat(600);
    h.fire(['chat-stream-headers', { 'x-vanto-tokens-saved': '42', 'x-vanto-customer-charge-usd': '0.01' }], h.chunk('Hello '), h.chunk(long), [
      'chat-stream-done',
    ]);
    await h.advance(20);
    expect(answer().content.length).toBeLessThan(`Hello ${long}`.length);
    await h.until(sending);
    const row = storedMessages(h).find((m) => m.role === 'assistant')!;
    expect(row.content).toBe(`Hello ${long}`);
    expect(row.tokens_saved).toBe(42);
    expect(answer()).toMatchObject({ content: `Hello ${long}`, tokensSaved: 42, customerCharge: 0.01 });
    expect(useStreamingStore.getState().messageId).toBeNull();
    expect(useChatStore.getState().isLoading).toBe(false);
  });

  it('keeps the answer on disk as it grows, marked as cut off, at most once a second and never in the cloud', async () => {
    const notice = en('chatErrors.streamConnectionLost');
    const { sending } = await start('Hi');
    const writes = () => h.host.callsOf('plugin:sql|execute').filter((c) => String((c as { query: string }).query).includes('INTO messages')).length;
    const id = answer().id;
    const synced = () => vi.mocked(syncMessage).mock.calls.filter(([m]) => m.id === id).length;
    await h.advance(5);
    // Unfinished from the start: a crash before any text leaves the notice, not an empty bubble.
    expect(storedMessages(h).at(-1)!.content).toBe(notice);
    const writesBefore = writes();
    for (let i = 0; i < 30; i++) {
      h.fire(h.chunk(`p${i} `));
      await h.advance(100);
    }
    expect(writes() - writesBefore).toBeGreaterThanOrEqual(2);
    expect(writes() - writesBefore).toBeLessThanOrEqual(4);
    const stored = storedMessages(h).at(-1)!.content;
    expect(stored).toMatch(/^p0 p1 p2 .*\n\n/s);
    expect(stored.endsWith(notice)).toBe(true);
    expect(synced()).toBe(0);
    h.fire(['chat-stream-done']);
    await h.until(sending);
    const full = Array.from({ length: 30 }, (_, i) => `p${i} `).join('');
    expect(storedMessages(h).at(-1)!.content).toBe(full.trim());
    expect(synced()).toBe(1);
  });

  it('stores the answer without the gateway\'s marker lines', async () => {
    const { sending } = await start('Hi');
    h.fire(h.chunk('[CTX] compressed context\n'), h.chunk('  [ROUTE] fast\nThe answer.'), ['chat-stream-done']);
    await h.advance(500);
    await h.until(sending);
    expect(storedMessages(h).at(-1)!.content).toBe('The answer.');
  });

  it('ignores the headers event outside proxy mode', async () => {
    useSettingsStore.setState({ apiMode: 'own-key', useProxy: false, providerKeys: [{ provider: 'openai', key: 'sk-own', active: true, keyPrefix: 'sk-own' }] });
    const { sending: sending } = await start('Hi');
    expect(h.streamRequests[0]!.headers.Authorization).toBe('Bearer sk-own');
    h.fire(['chat-stream-headers', { 'x-vanto-tokens-saved': '42' }], h.chunk('ok'), ['chat-stream-done']);
    await h.advance(200);
    await h.until(sending);
    expect(answer()).toMatchObject({ content: 'ok', tokensSaved: 0 });
    expect(answer().customerCharge).toBeUndefined();
  });
});

describe('watchdog', () => {
  it('never cuts an answer that keeps sending pieces', async () => {
    const { sending: sending } = await start('slow');
    h.fire(['chat-stream-headers', {}]);
    for (let i = 0; i < 3; i++) {
      await h.advance(119_000);
      h.fire(h.chunk(`p${i} `));
    }
    h.fire(['chat-stream-done']);
    await h.advance(500);
    await h.until(sending);
    expect(answer().content).toBe('p0 p1 p2 ');
    expect(h.aborts).toBe(0);
  });

  it('ends 120 s of silence after the headers with the time-out text and aborts the relay', async () => {
    const { sending: sending } = await start('silent');
    h.fire(['chat-stream-headers', {}]);
    await h.advance(119_999);
    expect(useChatStore.getState().isLoading).toBe(true);
    await h.advance(2);
    await h.until(sending);
    expect(answer().content).toBe(en('chatErrors.streamTimeout'));
    expect(storedMessages(h).at(-1)!.content).toBe(en('chatErrors.streamTimeout'));
    expect(h.aborts).toBe(1);
  });

  it('keeps the text that came before the silence', async () => {
    const { sending: sending } = await start('partial');
    h.fire(h.chunk('half an answer'));
    await h.advance(120_500);
    await h.until(sending);
    expect(answer().content).toBe('half an answer');
  });

  it('never waits for a relay it gave up on: the next prompt is sent at once and streams', async () => {
    const { sending: first } = await start('one');
    h.fire(h.chunk('half an '));
    await h.advance(120_001);
    await h.until(first);
    expect(h.aborts).toBe(1);
    // The old relay never says "done"; the next request goes out all the same.
    const second = sendMessage({ draft: 'two', attachedFiles: [] });
    for (let i = 0; i < 50 && h.streamRequests.length < 2; i++) await h.advance(1);
    expect(h.streamRequests).toHaveLength(2);
    h.fire(h.chunk('fresh'), ['chat-stream-done']);
    await h.advance(200);
    await h.until(second);
    expect(answer().content).toBe('fresh');
    expect(useChatStore.getState().isLoading).toBe(false);
  });
});

describe('error events', () => {
  const cases: [string, unknown, string][] = [
    ['402', '{"body":"","status":402}', en('chat.insufficientBalance')],
    ['429', '{"body":"{\\"retry_after\\":30}","status":429}', en('rateLimit.body').replace('{seconds}', '30')],
    ['401', '{"body":"expired","status":401}', en('chat.sessionExpired')],
    ['500', '{"body":"boom","status":500}', `${en('chat.apiError')}: {"body":"boom","status":500}`],
    ['not JSON', 'garbage', `${en('chat.apiError')}: garbage`],
  ];
  it.each(cases)('%s', async (_name, payload, text) => {
    const { sending: sending } = await start('q');
    h.fire(['chat-stream-error', payload], ['chat-stream-done']);
    await h.advance(200);
    await h.until(sending);
    expect(answer().content).toBe(text);
    expect(storedMessages(h).at(-1)!.content).toBe(text);
  });

  it('a 429 stores the wait for the banner', async () => {
    const { sending: sending } = await start('q');
    h.fire(['chat-stream-error', '{"body":"{\\"retry_after\\":30}","status":429}'], ['chat-stream-done']);
    await h.advance(200);
    await h.until(sending);
    expect(useSettingsStore.getState().rateLimitInfo?.retryAfterSec).toBe(30);
  });

  it.each([
    ['a dropped connection', '{"detail":"reset","kind":"stream_io"}', 'chatErrors.streamConnectionLost'],
    ['an over-long line', '{"detail":"line longer than 4194304 bytes","kind":"line_too_long"}', 'chatErrors.streamLineTooLong'],
  ])('%s keeps the partial answer and appends why it stopped', async (_case, error, noticeKey) => {
    const { sending: sending } = await start('q');
    h.fire(h.chunk('Partial text'), ['chat-stream-error', error], ['chat-stream-done']);
    await h.advance(200);
    await h.until(sending);
    const expected = `Partial text\n\n${en(noticeKey)}`;
    expect(answer().content).toBe(expected);
    expect(storedMessages(h).at(-1)!.content).toBe(expected);
  });

  it('a refused request appends the error', async () => {
    h.host.handle('stream_chat_request', () => {
      throw 'Refusing stream request to unapproved host: x';
    });
    await h.until(sendMessage({ draft: 'q', attachedFiles: [] }));
    expect(answer().content).toBe(`${en('chat.apiError')}: Refusing stream request to unapproved host: x`);
  });
});

describe('stop', () => {
  it('before any text: the answer reads the stop text and no file is written', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
    const { sending: sending } = await start('save this to ~/out/');
    stopGeneration();
    await h.advance(1);
    expect(h.aborts).toBe(1);
    h.fire(['chat-stream-done']);
    await h.advance(100);
    await h.until(sending);
    expect(answer().content).toBe(en('chat.stopped'));
    expect(confirm).not.toHaveBeenCalled();
    expect(h.host.callsOf('write_text_file_with_dirs')).toHaveLength(0);
  });
});

describe('save to path', () => {
  it('asks first, then writes the answer into the named folder', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
    h.host.handle('write_text_file_with_dirs', () => null);
    const { sending: sending } = await start('save the answer to ~/notes/');
    h.fire(h.chunk('# Notes'), ['chat-stream-done']);
    await h.advance(200);
    await h.until(sending);
    const [call] = h.host.callsOf('write_text_file_with_dirs') as { path: string; contents: string }[];
    expect(call!.path).toMatch(/^~\/notes\/vanto-svar-\d{8}-\d{6}\.md$/);
    expect(call!.contents).toBe('# Notes');
    expect(confirm).toHaveBeenCalledWith(expect.stringContaining(call!.path));
    expect(useSaveStatusStore.getState().status?.state).toBe('ok');
  });

  it('writes nothing when the user declines', async () => {
    vi.spyOn(window, 'confirm').mockReturnValue(false);
    const { sending: sending } = await start('write it to /home/me/out/a.md');
    h.fire(h.chunk('text'), ['chat-stream-done']);
    await h.advance(200);
    await h.until(sending);
    expect(h.host.callsOf('write_text_file_with_dirs')).toHaveLength(0);
  });

  it('shows the error text as it stands for 12 s, and the path too', async () => {
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    h.host.handle('write_text_file_with_dirs', () => {
      throw 'Cannot write /home/me/$&/a.md: denied $$1';
    });
    const { sending: sending } = await start('save to /home/me/$&/a.md');
    h.fire(h.chunk('text'), ['chat-stream-done']);
    await h.advance(200);
    await h.until(sending);
    expect(useSaveStatusStore.getState().status).toEqual({
      state: 'err',
      text: `Could not save response: Cannot write /home/me/$&/a.md: denied $$1`,
    });
    await h.advance(12_000);
    expect(useSaveStatusStore.getState().status).toBeNull();
  });

  it('a path outside the home folder in a prompt is no target', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
    const { sending: sending } = await start('Write a function that parses /etc/passwd');
    h.fire(h.chunk('def parse(): ...'), ['chat-stream-done']);
    await h.advance(200);
    await h.until(sending);
    expect(confirm).not.toHaveBeenCalled();
    expect(h.host.callsOf('write_text_file_with_dirs')).toHaveLength(0);
  });

  it('a target whose send ended without an answer is not used by the next send', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
    useSettingsStore.setState({ vantoApiKey: '' });
    await h.until(sendMessage({ draft: 'save to ~/x.md', attachedFiles: [] }));
    expect(answer().content).toBe(en('chat.noVantoKey'));
    useSettingsStore.setState({ vantoApiKey: 'vk' });
    const { sending: sending } = await start('just answer');
    h.fire(h.chunk('text'), ['chat-stream-done']);
    await h.advance(200);
    await h.until(sending);
    expect(confirm).not.toHaveBeenCalled();
  });
});

describe('key recovery', () => {
  it('fetches the new key before the old one is replaced and logs only a fingerprint', async () => {
    const logs: unknown[][] = [];
    for (const level of ['log', 'info', 'warn', 'error', 'debug'] as const) {
      vi.spyOn(console, level).mockImplementation((...args: unknown[]) => void logs.push(args));
    }
    h.respond = () => ({ status: 200, body: '{"vantoKey":"vk-new-secret"}', headers: {} });
    const { sending: sending } = await start('q');
    h.fire(['chat-stream-error', '{"body":"invalid_vanto_key","status":401}'], ['chat-stream-done']);
    await h.advance(500);
    await h.until(sending);
    expect(useSettingsStore.getState().vantoApiKey).toBe('vk-new-secret');
    expect(h.creds.entries.get('VANTO_API_KEY')).toBe('vk-new-secret');
    expect(answer().content).toBe(en('chat.vantoKeyRefreshedRetry'));
    expect(storedMessages(h).at(-1)!.content).toBe(en('chat.refreshingVantoKey'));
    const keyGet = h.host.calls.findIndex((c) => c.cmd === 'http_request' && JSON.stringify(c.payload).includes('vanto-key'));
    const keyWrite = h.host.calls.findIndex((c) => c.cmd === 'store_credential');
    expect(keyGet).toBeGreaterThan(-1);
    expect(keyGet).toBeLessThan(keyWrite);
    const text = JSON.stringify(logs.map((l) => l.map(String)));
    expect(text).toMatch(/sha256:[0-9a-f]{8}/);
    expect(text).not.toContain('vk-old');
    expect(text).not.toContain('vk-new');
  });

  it('keeps the old key when no new one can be fetched', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    h.respond = () => ({ status: 500, body: '', headers: {} });
    const { sending: sending } = await start('q');
    h.fire(['chat-stream-error', '{"body":"Invalid Vanto API key","status":401}'], ['chat-stream-done']);
    await h.advance(500);
    await h.until(sending);
    expect(useSettingsStore.getState().vantoApiKey).toBe('vk-old-secret');
    expect(answer().content).toBe(en('chat.vantoKeyFetchFailed'));
  });
});

describe('early stops', () => {
  it.each([
    ['model inactive', () => useChatStore.setState({ selectedModelId: 'retired' }), 'chat.modelInactiveError'],
    ['no product key', () => useSettingsStore.setState({ vantoApiKey: '' }), 'chat.noVantoKey'],
    ['no own key', () => useSettingsStore.setState({ apiMode: 'own-key', useProxy: false, providerKeys: [] }), 'chat.noApiKey'],
  ])('%s', async (_name, arrange, key) => {
    arrange();
    await h.until(sendMessage({ draft: 'q', attachedFiles: [] }));
    expect(answer().content).toBe(en(key));
    expect(h.streamRequests).toHaveLength(0);
    expect(useChatStore.getState().isLoading).toBe(false);
  });
});

describe('automatic title', () => {
  it('asks for one title at the fifth user message, with the fifth answer whole, and none for a title of the user’s own', async () => {
    h.respond = (req) =>
      req.body?.includes('Now write the title')
        ? { status: 200, body: '{"choices":[{"message":{"role":"assistant","content":"\\"Trip planning.\\""}}]}', headers: {} }
        : { status: 404, body: '{}', headers: {} };
    const titleRequests = () => h.requests.filter((r) => r.body?.includes('Now write the title'));
    const fifth = `answer 5 ${'y'.repeat(300)}`;
    for (let i = 1; i <= 6; i++) {
      const { sending } = await start(`message ${i}`);
      h.fire(h.chunk(i === 5 ? fifth : `answer ${i}`), ['chat-stream-done']);
      await h.until(sending);
      if (i === 4) expect(titleRequests()).toHaveLength(0);
    }
    expect(titleRequests()).toHaveLength(1);
    expect(titleRequests()[0]!.url).toBe('https://api.quorlan.example/v1/chat/completions');
    const asked = JSON.parse(titleRequests()[0]!.body!).messages as { role: string; content: string }[];
    expect(asked.filter((m) => m.role === 'assistant').at(-1)!.content).toBe(fifth);
    const conv = useChatStore.getState().conversations[0]!;
    expect(conv).toMatchObject({ title: 'Trip planning', autoTitled: true });
  });
});
