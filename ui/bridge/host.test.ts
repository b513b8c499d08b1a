import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  appVersion,
  applyPendingUpdateNow,
  downloadUpdate,
  exitProcess,
  saveDialog,
  writeTextFile,
  currentWindowLabel,
  emit,
  emitTo,
  getInstallLocale,
  invoke,
  listen,
  pluginCall,
  takeLaunchDeeplink,
  unlisten,
  type HostEvent,
} from './host';
import { installFakeHost } from '../test/fakeHost';

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const nextTask = () => new Promise((r) => setTimeout(r));

describe('invoke', () => {
  it('resolves with the host value and rejects with the host error text as a plain string', async () => {
    const host = installFakeHost();
    host.handle('fs_get_info', () => ({ size: 3 }));
    host.handle('fs_move', () => {
      throw 'invalid args `src` for command `fs_move`: command fs_move missing required key src';
    });

    await expect(invoke('fs_get_info', { path: '/a' })).resolves.toEqual({ size: 3 });
    await expect(invoke('fs_move', {})).rejects.toBe(
      'invalid args `src` for command `fs_move`: command fs_move missing required key src',
    );
    await expect(invoke('FS_MOVE')).rejects.toBe('Command FS_MOVE not found');
    expect(host.calls).toEqual([
      { cmd: 'fs_get_info', payload: { path: '/a' } },
      { cmd: 'fs_move', payload: {} },
      { cmd: 'FS_MOVE', payload: {} },
    ]);
  });

  it('sends raw bytes as they are', async () => {
    const host = installFakeHost();
    host.handle('write_binary_file', () => null);
    const bytes = new Uint8Array([0, 255]);
    await invoke('write_binary_file', bytes);
    expect(host.callsOf('write_binary_file')[0]).toBe(bytes);
  });

  it('settles each call once: a repeated or unknown answer changes nothing', async () => {
    const host = installFakeHost();
    const never = deferred<unknown>();
    host.handle('slow', () => never.promise);
    const call = invoke('slow');
    const settled = vi.fn();
    call.then(settled, settled);
    await nextTask();

    host.deliver({ kind: 'answer', id: 1, ok: true, value: 'first' });
    host.deliver({ kind: 'answer', id: 1, ok: false, value: 'second' });
    host.deliver({ kind: 'answer', id: 99, ok: true, value: 'nobody' });
    await expect(call).resolves.toBe('first');
    expect(settled).toHaveBeenCalledTimes(1);
  });

  it('gives answers that arrive out of order to their own calls', async () => {
    const host = installFakeHost();
    const answers = new Map<string, ReturnType<typeof deferred<unknown>>>();
    host.handle('http_request', (p: { req: { url: string } }) => {
      const d = deferred<unknown>();
      answers.set(p.req.url, d);
      return d.promise;
    });

    const a = invoke('http_request', { req: { url: 'a' } });
    const b = invoke('http_request', { req: { url: 'b' } });
    const c = invoke('http_request', { req: { url: 'c' } });
    await nextTask();
    answers.get('c')!.resolve('C');
    answers.get('a')!.reject('timed out');
    answers.get('b')!.resolve('B');

    await expect(c).resolves.toBe('C');
    await expect(a).rejects.toBe('timed out');
    await expect(b).resolves.toBe('B');
  });
});

describe('host calls built by the typed functions', () => {
  it.each([
    ['pluginCall', () => pluginCall('window', 'minimize'), 'plugin:window|minimize', {}],
    ['pluginCall with args', () => pluginCall('sql', 'load', { db: 'x' }), 'plugin:sql|load', { db: 'x' }],
    ['emit', () => emit('quickchat-handoff', { text: 'hi' }), 'plugin:event|emit', { event: 'quickchat-handoff', payload: { text: 'hi' } }],
    ['emit without payload', () => emit('ping'), 'plugin:event|emit', { event: 'ping', payload: null }],
    ['emitTo', () => emitTo('quickchat', 'focus', 1), 'plugin:event|emit_to', { target: 'quickchat', event: 'focus', payload: 1 }],
    ['appVersion', () => appVersion(), 'plugin:app|version', {}],
    ['getInstallLocale', () => getInstallLocale(), 'get_install_locale', {}],
    ['takeLaunchDeeplink', () => takeLaunchDeeplink(), 'take_launch_deeplink', {}],
    ['downloadUpdate', () => downloadUpdate('https://x/i.exe', 'ab', '1.2'), 'download_update', { url: 'https://x/i.exe', expectedSha256: 'ab', version: '1.2' }],
    ['applyPendingUpdateNow', () => applyPendingUpdateNow(), 'apply_pending_update_now', {}],
    ['exitProcess', () => exitProcess(0), 'plugin:process|exit', { code: 0 }],
    ['writeTextFile', () => writeTextFile('/t/a.json', '{}'), 'write_text_file', { path: '/t/a.json', contents: '{}' }],
    ['saveDialog', () => saveDialog({ defaultPath: 'a.json', filters: [{ name: 'JSON', extensions: ['json'] }] }), 'plugin:dialog|save', { defaultPath: 'a.json', filters: [{ name: 'JSON', extensions: ['json'] }] }],
  ] as const)('%s', async (_name, call, cmd, payload) => {
    const host = installFakeHost();
    host.handle(cmd, () => null);
    await call();
    expect(host.calls).toEqual([{ cmd, payload }]);
  });
});

describe('events', () => {
  afterEach(() => vi.restoreAllMocks());

  it('registers with the host for this window and delivers a batch to listeners in order', async () => {
    const host = installFakeHost('quickchat');
    const seen: string[] = [];
    const record = (e: HostEvent<number>) => seen.push(`${e.event}:${e.payload}`);
    await listen('a', record);
    await listen('b', record);
    await listen('a', (e: HostEvent<number>) => seen.push(`a-second:${e.payload}`));

    host.fireEvents([
      { event: 'a', payload: 1 },
      { event: 'other', payload: 0 },
      { event: 'b', payload: 2 },
      { event: 'a', payload: 3 },
    ]);

    expect(currentWindowLabel()).toBe('quickchat');
    expect(host.callsOf('plugin:event|listen')).toEqual([
      { event: 'a', target: 'quickchat' },
      { event: 'b', target: 'quickchat' },
      { event: 'a', target: 'quickchat' },
    ]);
    expect(seen).toEqual(['a:1', 'a-second:1', 'b:2', 'a:3', 'a-second:3']);
  });

  it('splits a run of stream lines back into one event per line, in order', async () => {
    const host = installFakeHost();
    const seen: string[] = [];
    await listen('chat-stream-chunk', (e) => seen.push(`chunk:${e.payload}`));
    await listen('chat-stream-done', () => seen.push('done'));
    host.deliver({
      kind: 'events',
      events: [
        { event: 'chat-stream-chunk', count: 3 },
        { event: 'chat-stream-done', payload: null },
        { event: 'chat-stream-chunk', count: 1 },
      ],
      lines: '{"a":1}\n\n{"b":"x y"}\nlast',
    });
    host.deliver({ kind: 'events', events: [{ event: 'chat-stream-chunk', count: 1 }], lines: '' });
    expect(seen).toEqual(['chunk:{"a":1}', 'chunk:', 'chunk:{"b":"x y"}', 'done', 'chunk:last', 'chunk:']);
  });

  it('lets a handler added during an event wait for the next one, and skips one removed', async () => {
    const host = installFakeHost();
    const seen: string[] = [];
    let stopLast: () => void = () => {};
    await listen('a', (e) => {
      seen.push(`first:${e.payload}`);
      if (e.payload === 1) void listen('a', (e2) => seen.push(`added:${e2.payload}`));
      stopLast();
    });
    stopLast = await listen('a', (e) => seen.push(`removed:${e.payload}`));
    host.fireEvents([{ event: 'a', payload: 1 }]);
    await new Promise((r) => setTimeout(r, 10));
    host.fireEvents([{ event: 'a', payload: 2 }]);
    expect(seen).toEqual(['first:1', 'first:2', 'added:2']);
  });

  it('keeps delivering to the other listeners when one throws', async () => {
    const host = installFakeHost();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const seen: unknown[] = [];
    await listen('a', () => {
      throw new Error('boom');
    });
    await listen('a', (e) => seen.push(e.payload));
    host.fireEvents([{ event: 'a', payload: 1 }, { event: 'a', payload: 2 }]);
    expect(seen).toEqual([1, 2]);
  });

  it('stops delivery after unlisten and tells the host which listener went', async () => {
    const host = installFakeHost();
    const first = vi.fn();
    const second = vi.fn();
    const stopFirst = await listen('tick', first);
    await listen('tick', second);

    stopFirst();
    stopFirst();
    host.fireEvent('tick', 1);
    unlisten('tick', second);
    host.fireEvent('tick', 2);
    await nextTask();

    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);
    expect(host.callsOf('plugin:event|unlisten')).toEqual([
      { event: 'tick', id: 1 },
      { event: 'tick', id: 2 },
    ]);
  });

  it('does not register a listener the host refuses', async () => {
    const host = installFakeHost('other');
    host.handle('plugin:event|listen', () => {
      throw 'Command plugin:event|listen not allowed by ACL';
    });
    const handler = vi.fn();
    await expect(listen('tick', handler)).rejects.toBe('Command plugin:event|listen not allowed by ACL');
    host.fireEvent('tick', 1);
    expect(handler).not.toHaveBeenCalled();
  });

  it('a listener removed by an earlier handler of the same event gets nothing', async () => {
    const host = installFakeHost();
    const late = vi.fn();
    await listen('tick', () => unlisten('tick', late));
    await listen('tick', late);
    host.fireEvent('tick', 1);
    expect(late).not.toHaveBeenCalled();
  });
});
