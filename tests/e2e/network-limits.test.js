// The network bridge under load and at its limits, through the real host:
// many waiting calls, huge answers, every character set.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, beforeEach, describe, test } from 'node:test';

import { endApp, invoke, launchedHosts, startApp, waitFor } from './lib/app.js';
import { standin } from './lib/standin.js';

const api = 'https://api.quorlan.example';

function hostStatus() {
  const [host] = launchedHosts();
  const status = readFileSync(`/proc/${host}/status`, 'utf8');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(status)[1]);
  return { threads: field('Threads'), rssKb: field('VmRSS') };
}

// One sample per encoding family; Node's TextDecoder says what each must read as.
const samples = [
  ['windows-1251', [0xcf, 0xf0, 0xe8, 0xe2, 0xe5, 0xf2]],
  ['koi8-r', [0xf0, 0xd2, 0xc9, 0xd7, 0xc5, 0xd4]],
  ['koi8-u', [0xa4, 0xa6, 0xa7, 0xad]],
  ['ibm866', [0x8f, 0xe0, 0xa8, 0xa2]],
  ['iso-8859-2', [0xb9, 0xe6, 0xbe]],
  ['iso-8859-5', [0xbf, 0xe0, 0xd8]],
  ['iso-8859-7', [0xc1, 0xe8, 0xde]],
  ['iso-8859-8', [0xe0, 0xe1, 0xe2]],
  ['iso-8859-8-i', [0xe0, 0xe1, 0xe2]],
  ['iso-8859-15', [0xa4, 0xbd, 0xbe]],
  ['windows-1250', [0x8a, 0x9a, 0xb9]],
  ['windows-1253', [0xc1, 0xe1]],
  ['windows-1254', [0xd0, 0xfe]],
  ['windows-1255', [0xe0, 0xf9]],
  ['windows-1256', [0xc7, 0xe1]],
  ['windows-1257', [0xc0, 0xe0]],
  ['windows-1258', [0xc3, 0xe3]],
  ['windows-874', [0xa1, 0xc1]],
  ['macintosh', [0x80, 0x8e, 0xa5]],
  ['x-mac-cyrillic', [0x80, 0xdf, 0xe0]],
  ['shift_jis', [0x93, 0xfa, 0x96, 0x7b, 0x87, 0x40]],
  ['euc-jp', [0xc6, 0xfc, 0xcb, 0xdc]],
  ['iso-2022-jp', [0x1b, 0x24, 0x42, 0x46, 0x7c, 0x4b, 0x5c, 0x1b, 0x28, 0x42, 0x21]],
  ['gbk', [0xd6, 0xd0, 0xce, 0xc4]],
  ['gb18030', [0xd6, 0xd0, 0x81, 0x30, 0x81, 0x30]],
  ['big5', [0xa4, 0xa4, 0xa4, 0xe5]],
  ['euc-kr', [0xc7, 0xd1, 0xb1, 0xb9]],
  ['utf-16le', [0x68, 0x00, 0x3d, 0xd8, 0x00, 0xde]],
  ['utf-16be', [0x00, 0x68, 0xd8, 0x3d, 0xde, 0x00]],
  ['utf-8', [0x63, 0x61, 0x66, 0xc3, 0xa9]],
  ['no-such-label', [0x63, 0x61, 0x66, 0xc3, 0xa9]],
];

// Node reads windows-1252 and its labels (latin1, ascii…) as ISO-8859-1, so
// for them the Standard's own mapping is the oracle.
const windows1252 = { bytes: [0x80, 0x93, 0xe9], text: '\u20ac\u201c\u00e9' };

// Every label of the host's table, with its family's sample.
function labelTable() {
  const text = readFileSync(new URL('../../host/net/encoding_labels.inc', import.meta.url), 'utf8');
  return [...text.matchAll(/\{"([^"]+)", "([^"]+)"\}/g)].map(([, label, name]) => [label, name]);
}

async function decodedByHost(session, label, bytes) {
  const path = `/charset/${encodeURIComponent(label)}`;
  await standin.script({
    path,
    headers: [['Content-Type', `text/plain; charset=${label}`]],
    body: { base64: Buffer.from(bytes).toString('base64') },
  });
  const reply = await invoke(session, 'http_request', { req: { url: `${api}${path}`, method: 'GET', headers: {} } });
  assert.equal(reply.ok, true, reply.error);
  return reply.value.body;
}

describe('network limits', () => {
  let session;
  before(async () => {
    session = await startApp();
  });
  beforeEach(() => standin.reset());
  after(async () => {
    if (session) await endApp(session);
  });

  test('every character set reads as the browser reads it', async () => {
    for (const [label, bytes] of samples) {
      const want = new TextDecoder(label === 'no-such-label' ? 'utf-8' : label).decode(Uint8Array.from(bytes));
      assert.equal(await decodedByHost(session, label, bytes), want, label);
    }
    // Every label of the table names the encoding the browser gives it.
    const byName = new Map(samples.map(([label, bytes]) => [new TextDecoder(label === 'no-such-label' ? 'utf-8' : label).encoding, bytes]));
    for (const [label, name] of labelTable()) {
      let decoder;
      try {
        decoder = new TextDecoder(label);
      } catch {
        continue; // Node has no decoder for it (replacement, x-user-defined, iso-8859-16)
      }
      assert.equal(decoder.encoding, name.toLowerCase(), label);
      if (name === 'windows-1252') {
        assert.equal(await decodedByHost(session, label, windows1252.bytes), windows1252.text, label);
        continue;
      }
      const bytes = byName.get(decoder.encoding) ?? [0x41, 0xe9, 0xfe];
      assert.equal(await decodedByHost(session, label, bytes), decoder.decode(Uint8Array.from(bytes)), label);
    }
  });

  test('a 2 GiB answer is refused without being held', async () => {
    const twoGiB = 2 ** 31;
    await standin.script({ path: '/big-announced', fill: { bytes: twoGiB, announce: true } });
    await standin.script({ path: '/big-chunked', fill: { bytes: twoGiB } });
    const start = hostStatus();
    const announced = await invoke(session, 'http_request', { req: { url: `${api}/big-announced`, method: 'GET', headers: {} } });
    assert.deepEqual(announced, { ok: false, error: `Response too large (${twoGiB} bytes, limit 67108864)` });
    const chunked = await invoke(session, 'http_request', { req: { url: `${api}/big-chunked`, method: 'GET', headers: {} } });
    assert.equal(chunked.ok, false);
    const [, received] = /^Response too large \((\d+) bytes, limit 67108864\)$/.exec(chunked.error) ?? [];
    assert.ok(Number(received) > 67108864 && Number(received) < 67108864 + (1 << 20), chunked.error);
    const now = hostStatus();
    assert.ok(now.rssKb - start.rssKb < 100 * 1024, `memory went from ${start.rssKb} kB to ${now.rssKb} kB`);
  });

  test('a 2 GiB error answer to a stream keeps its first megabyte', async () => {
    await standin.script({ path: '/v1/chat/completions', status: 500, fill: { bytes: 2 ** 31 } });
    const start = hostStatus();
    const events = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const bridge = window.__TVK_BRIDGE__;
       const seen = [];
       Promise.all(['chat-stream-error', 'chat-stream-done'].map((name) => bridge.listen(name, (e) => {
         seen.push([e.event, e.payload]);
         if (e.event === 'chat-stream-done') done(seen);
       }))).then(() => bridge.invoke('stream_chat_request', {
         req: { url: arguments[0], method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' },
       })).catch((e) => done(['failed', String(e)]));`,
      [`${api}/v1/chat/completions`],
    );
    assert.deepEqual(events.map(([name]) => name), ['chat-stream-error', 'chat-stream-done'], JSON.stringify(events).slice(0, 300));
    const error = JSON.parse(events[0][1]);
    assert.equal(error.status, 500);
    assert.equal(error.body.length, 1024 * 1024);
    const now = hostStatus();
    assert.ok(now.rssKb - start.rssKb < 100 * 1024, `memory went from ${start.rssKb} kB to ${now.rssKb} kB`);
  });
  test('a thousand calls that never get an answer leave the host answering', async () => {
    await standin.script({ path: '/never', silence: true });
    await standin.script({ path: '/quick', body: 'quick' });
    const start = hostStatus();
    await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       for (let i = 0; i < 1000; i++)
         window.__TVK_BRIDGE__.invoke('http_request', { req: { url: arguments[0], method: 'GET', headers: {} } }).catch(() => {});
       done();`,
      [`${api}/never`],
    );
    const waiting = async () => {
      const requests = await standin.requests();
      return (Array.isArray(requests) ? requests : requests.requests).filter((r) => r.path === '/never').length;
    };
    await waitFor('a thousand waiting requests at the stand-in', async () => (await waiting()) === 1000, { timeoutMs: 120000, everyMs: 500 });
    const began = Date.now();
    const quick = await invoke(session, 'http_request', { req: { url: `${api}/quick`, method: 'GET', headers: {} } });
    const ms = Date.now() - began;
    assert.equal(quick.ok, true, quick.error);
    assert.equal(quick.value.body, 'quick');
    // A liveness bound, not a timing: the quick call is not queued behind the others.
    assert.ok(ms < 5000, `the quick call took ${ms} ms`);
    const now = hostStatus();
    // At most the task pool's cap of 64, however many calls wait.
    assert.ok(now.threads <= start.threads + 64, `threads went from ${start.threads} to ${now.threads}`);
    assert.ok(now.rssKb - start.rssKb < 200 * 1024, `memory went from ${start.rssKb} kB to ${now.rssKb} kB`);
  });
});
