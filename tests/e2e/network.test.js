// The page's network bridge through the real host to the stand-in.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';

import { readFileSync } from 'node:fs';

import { endApp, invoke, launchedHosts, startApp } from './lib/app.js';
import { standin } from './lib/standin.js';

const api = 'https://api.quorlan.example';

const received = async () => {
  const reply = await standin.requests();
  return Array.isArray(reply) ? reply : reply.requests;
};

describe('network bridge', () => {
  let session;
  before(async () => {
    session = await startApp();
  });
  beforeEach(() => standin.reset());
  after(async () => {
    if (session) await endApp(session);
  });

  test('http_request round trip', async () => {
    await standin.script({
      path: '/api/echo',
      method: 'POST',
      status: 201,
      headers: [['Content-Type', 'application/json; charset=utf-8'], ['X-Vanto-Test', 'yes']],
      body: '{"ok":true}',
    });
    const reply = await invoke(session, 'http_request', {
      req: { url: `${api}/api/echo`, method: 'post', headers: { 'Content-Type': 'application/json' }, body: '{"q":1}' },
    });
    assert.equal(reply.ok, true, reply.error);
    assert.equal(reply.value.status, 201);
    assert.equal(reply.value.body, '{"ok":true}');
    assert.equal(reply.value.headers['x-vanto-test'], 'yes');
    // The page's own start-up calls may land beside it.
    const [request] = (await received()).filter((r) => r.path === '/api/echo');
    assert.equal(request.method, 'POST');
    assert.equal(request.path, '/api/echo');
    assert.equal(request.body ?? request.bodyText, '{"q":1}');
  });

  test('a host outside the allow-list is refused and nothing is sent', async () => {
    const url = 'https://example.org/steal';
    assert.deepEqual(await invoke(session, 'http_request', { req: { url, method: 'GET', headers: {} } }), {
      ok: false,
      error: `Refusing request to unapproved host: ${url}`,
    });
    assert.deepEqual(await received(), []);
  });

  test('a streamed answer reaches the page as headers, chunks and done, in order', async () => {
    await standin.script({
      path: '/v1/chat/completions',
      headers: [['Content-Type', 'text/event-stream']],
      pieces: [
        { text: 'data: {"n":1}\n\nda' },
        { text: 'ta: {"n":2}\n\n', delayMs: 30 },
        { text: ': keep-alive\n\ndata: [DONE]\n\n', delayMs: 30 },
      ],
    });
    const events = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const bridge = window.__TVK_BRIDGE__;
       const seen = [];
       const names = ['chat-stream-headers', 'chat-stream-chunk', 'chat-stream-error', 'chat-stream-done'];
       Promise.all(names.map((name) => bridge.listen(name, (e) => {
         seen.push([e.event, e.payload]);
         if (e.event === 'chat-stream-done') setTimeout(() => done(seen), 50);
       }))).then(() => bridge.invoke('stream_chat_request', {
         req: { url: arguments[0], method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' },
       })).catch((e) => done(['failed', String(e)]));`,
      [`${api}/v1/chat/completions`],
    );
    const names = events.map(([name]) => name);
    assert.equal(names[0], 'chat-stream-headers', JSON.stringify(events));
    assert.equal(names.at(-1), 'chat-stream-done', JSON.stringify(events));
    const chunks = events.filter(([name]) => name === 'chat-stream-chunk').map(([, p]) => p);
    assert.deepEqual(chunks.slice(0, 2), ['{"n":1}', '{"n":2}'], JSON.stringify(events));
  });

  test('streamed answers of megabytes leave no memory behind in the host', async () => {
    const count = 20000;
    const filler = 'x'.repeat(120);
    const body =
      Array.from({ length: count }, (_, i) => `data: {"choices":[{"delta":{"content":"${i} ${filler}"}}]}\n\n`).join('') +
      'data: [DONE]\n\n';
    await standin.script({ path: '/v1/chat/completions', headers: [['Content-Type', 'text/event-stream']], body, times: 100 });
    const stream = () =>
      session.executeAsync(
        `const done = arguments[arguments.length - 1];
         const bridge = window.__TVK_BRIDGE__;
         let chunks = 0, stops = [];
         const finish = (v) => { for (const stop of stops) stop(); done(v); };
         Promise.all([
           bridge.listen('chat-stream-chunk', () => chunks++),
           bridge.listen('chat-stream-error', (e) => finish('error: ' + e.payload)),
           bridge.listen('chat-stream-done', () => finish(chunks)),
         ]).then((s) => { stops = s; return bridge.invoke('stream_chat_request', {
           req: { url: arguments[0], method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' },
         }); }).catch((e) => finish(String(e)));`,
        [`${api}/v1/chat/completions`],
      );
    const [host] = launchedHosts();
    const rssKb = () => Number(/^VmRSS:\s+(\d+)/m.exec(readFileSync(`/proc/${host}/status`, 'utf8'))[1]);
    // The first streams settle the host's buffers and caches.
    for (let i = 0; i < 3; i++) assert.equal(await stream(), count);
    const before = rssKb();
    const streams = 10;
    for (let i = 0; i < streams; i++) assert.equal(await stream(), count);
    const grownKb = rssKb() - before;
    const mb = (streams * body.length) / 1e6;
    assert.ok(grownKb < 16 * 1024, `the host grew by ${grownKb} kB over ${streams} streams (${mb.toFixed(0)} MB)`);
  });
});
