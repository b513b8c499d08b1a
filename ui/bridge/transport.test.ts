import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CONNECT_TIMEOUT_MS, HELLO_INTERVAL_MS, connectTransport, type HostMessage, type Transport } from './transport';

// Node's MessageChannel stands in for the one the host's isolated script
// makes, and this inbox for the one the host puts into the page's world: it
// keeps messages until its one listener comes.
let inbox: { deliver(m: unknown): void; listen(fn: (m: unknown) => void): void };
beforeEach(() => {
  const waiting: unknown[] = [];
  let listener: ((m: unknown) => void) | null = null;
  inbox = {
    deliver: (m) => (listener ? listener(m) : waiting.push(m)),
    listen(fn) {
      if (listener) throw new Error('the inbox is taken');
      listener = fn;
      for (const m of waiting.splice(0)) fn(m);
    },
  };
  Object.assign(window, { __tvkInbox: inbox });
});
const channels: MessageChannel[] = [];
function newChannel() {
  const ch = new MessageChannel();
  channels.push(ch);
  return ch;
}

function offer(init: Partial<MessageEventInit> & { data: unknown }) {
  window.dispatchEvent(
    new MessageEvent('message', { origin: location.origin, source: window, ports: [newChannel().port1], ...init }),
  );
}

afterEach(() => {
  delete (window as { __tvkInbox?: unknown }).__tvkInbox;
  for (const ch of channels.splice(0)) {
    ch.port1.close();
    ch.port2.close();
  }
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('handshake', () => {
  let hello: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    vi.useFakeTimers();
    hello = vi.spyOn(window, 'postMessage').mockImplementation(() => {});
  });

  it('says hello until the port arrives, then stops', async () => {
    const connecting = connectTransport();
    expect(hello).toHaveBeenLastCalledWith({ tvk: 'hello' }, location.origin);
    vi.advanceTimersByTime(HELLO_INTERVAL_MS * 3);
    expect(hello).toHaveBeenCalledTimes(4);

    offer({ data: { tvk: 'port', label: 'main' } });
    await expect(connecting).resolves.toMatchObject({ label: 'main' });
    vi.advanceTimersByTime(HELLO_INTERVAL_MS * 3);
    expect(hello).toHaveBeenCalledTimes(4);
  });

  it.each([
    ['from another source', { source: null }],
    ['at another origin', { origin: 'https://evil.example' }],
    ['with another tag', { data: { tvk: 'hello', label: 'main' } }],
    ['without a label', { data: { tvk: 'port' } }],
    ['without a port', { ports: [] }],
  ])('ignores an offer %s', async (_name, init) => {
    const connecting = connectTransport();
    const settled = vi.fn();
    connecting.then(settled, settled);
    offer({ data: { tvk: 'port', label: 'bad' }, ...init });
    await vi.advanceTimersByTimeAsync(HELLO_INTERVAL_MS);
    expect(settled).not.toHaveBeenCalled();

    offer({ data: { tvk: 'port', label: 'main' } });
    await expect(connecting).resolves.toMatchObject({ label: 'main' });
  });

  it('gives up with a clear error when no port comes', async () => {
    const connecting = connectTransport();
    const failed = expect(connecting).rejects.toThrow(/no channel from the host after 10 s/);
    await vi.advanceTimersByTimeAsync(CONNECT_TIMEOUT_MS);
    await failed;
    const hellos = hello.mock.calls.length;
    vi.advanceTimersByTime(HELLO_INTERVAL_MS * 3);
    expect(hello).toHaveBeenCalledTimes(hellos);
  });
});

type SentCall = { id: string; cmd: string; payload: Uint8Array };

/** Connected, with what the page posts to its own window for the isolated script. */
async function connected(label = 'main'): Promise<{ t: Transport; host: MessagePort; posted: () => unknown[][] }> {
  const post = vi.spyOn(window, 'postMessage').mockImplementation(() => {});
  const ch = newChannel();
  const connecting = connectTransport();
  offer({ ports: [ch.port1], data: { tvk: 'port', label } });
  return { t: await connecting, host: ch.port2, posted: () => post.mock.calls };
}

/** The call the page last posted: a window message to itself, for our origin only. */
function lastCall(posted: () => unknown[][]): SentCall {
  const [message, origin] = posted().at(-1)!;
  expect(origin).toBe(location.origin);
  expect(message).toMatchObject({ tvk: 'call' });
  return (message as { call: SentCall }).call;
}

it('refuses an offer when the host put no inbox into the page', async () => {
  delete (window as { __tvkInbox?: unknown }).__tvkInbox;
  await expect(connected()).rejects.toThrow(/no inbox/);
});

it('posts calls to the isolated script and takes answers and events from the inbox, in order', async () => {
  inbox.deliver({ kind: 'events', events: [{ event: 'early', payload: 1 }] });
  const { t, host, posted } = await connected('quickchat');
  expect(t.label).toBe('quickchat');
  const atPort = vi.fn();
  host.onmessage = atPort;

  t.send({ id: 7, cmd: 'write_binary_file', payload: new Uint8Array([1, 2, 255]) });
  const sent = lastCall(posted);
  expect(sent.cmd).toBe('write_binary_file');
  // Bytes stay bytes (a typed array), not a JSON array or object.
  expect(ArrayBuffer.isView(sent.payload)).toBe(true);
  expect([...sent.payload]).toEqual([1, 2, 255]);

  const got: HostMessage[] = [];
  t.onMessage((m) => got.push(m));
  inbox.deliver({ kind: 'answer', id: sent.id, ok: true, value: null });
  inbox.deliver({ kind: 'events', events: [{ event: 'late', count: 1 }], lines: 'x' });
  expect(got).toEqual([
    { kind: 'events', events: [{ event: 'early', payload: 1 }] },
    { kind: 'answer', id: 7, ok: true, value: null },
    { kind: 'events', events: [{ event: 'late', count: 1 }], lines: 'x' },
  ]);
  // The page's bridge is the inbox's only listener.
  expect(() => inbox.listen(() => {})).toThrow();
  await new Promise((r) => setTimeout(r, 0));
  expect(atPort).not.toHaveBeenCalled();
});

it('drops answers that are not to this document', async () => {
  const { t, posted } = await connected();
  t.send({ id: 1, cmd: 'ping', payload: {} });
  const { id } = lastCall(posted);
  const got: HostMessage[] = [];
  t.onMessage((m) => got.push(m));
  const other = await connected();
  other.t.send({ id: 1, cmd: 'ping', payload: {} });
  const otherId = lastCall(other.posted).id;
  expect(otherId).not.toBe(id);

  for (const wrong of [otherId, 1, '1', `${id}x`, null, undefined]) {
    inbox.deliver({ kind: 'answer', id: wrong, ok: true, value: 'not ours' });
  }
  inbox.deliver({ kind: 'unknown', id });
  inbox.deliver(null);
  expect(got).toEqual([]);
});

it('takes the answer the isolated script sends over the port for a call the host could not read', async () => {
  const { t, host, posted } = await connected();
  t.send({ id: 3, cmd: 'x', payload: {} });
  const { id } = lastCall(posted);
  const atPage = new Promise<HostMessage>((r) => t.onMessage(r));
  host.postMessage({ kind: 'answer', id, ok: false, value: 'malformed call' });
  expect(await atPage).toEqual({ kind: 'answer', id: 3, ok: false, value: 'malformed call' });
});
