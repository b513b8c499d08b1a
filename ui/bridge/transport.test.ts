import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CONNECT_TIMEOUT_MS, HELLO_INTERVAL_MS, connectTransport, type HostMessage } from './transport';

// Node's MessageChannel stands in for the one the host's isolated script makes.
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

it('carries calls to the host and messages back over the port', async () => {
  vi.spyOn(window, 'postMessage').mockImplementation(() => {});
  const ch = newChannel();
  const connecting = connectTransport();
  window.dispatchEvent(
    new MessageEvent('message', {
      origin: location.origin,
      source: window,
      ports: [ch.port1],
      data: { tvk: 'port', label: 'quickchat' },
    }),
  );
  const t = await connecting;

  const atHost = new Promise<{ id: number; cmd: string; payload: Uint8Array }>(
    (r) => (ch.port2.onmessage = (e) => r(e.data)),
  );
  t.send({ id: 7, cmd: 'write_binary_file', payload: new Uint8Array([1, 2, 255]) });
  const sent = await atHost;
  expect(sent).toMatchObject({ id: 7, cmd: 'write_binary_file' });
  // Bytes stay bytes (a typed array), not a JSON array or object.
  expect(ArrayBuffer.isView(sent.payload)).toBe(true);
  expect([...sent.payload]).toEqual([1, 2, 255]);

  const atPage = new Promise<HostMessage>((r) => t.onMessage(r));
  ch.port2.postMessage({ kind: 'answer', id: 7, ok: true, value: null });
  expect(await atPage).toEqual({ kind: 'answer', id: 7, ok: true, value: null });
});
