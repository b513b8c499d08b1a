// The page's file commands through the real bridge: exports written, chat
// attachments read, and the file worker keeping the window free.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { endApp, invoke, startApp } from './lib/app.js';

const dir = join(process.env.TVK_E2E_SCRATCH, 'files-e2e');

describe('file commands', () => {
  let session;
  before(async () => {
    mkdirSync(dir, { recursive: true });
    session = await startApp();
  });
  after(async () => {
    if (session) await endApp(session);
  });

  test('an export written with write_text_file reads back as a chat attachment', async () => {
    const path = join(dir, 'export.md');
    const text = '# Rapport\nÆ ø å — “quoted”\r\n';
    assert.deepEqual(await invoke(session, 'write_text_file', { path, contents: text }), { ok: true, value: null });
    assert.equal(readFileSync(path, 'utf8'), text);
    assert.deepEqual(await invoke(session, 'read_text_file_for_chat', { path }), { ok: true, value: text });
  });

  test('a write and a read sent together run in the order they were sent', async () => {
    const path = join(dir, 'order.txt');
    writeFileSync(path, 'before');
    const reply = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const b = window.__TVK_BRIDGE__;
       const w = b.invoke('write_text_file', { path: arguments[0], contents: 'after' });
       const r = b.invoke('read_text_file_for_chat', { path: arguments[0] });
       Promise.all([w, r]).then(([, read]) => done(read), (e) => done('error: ' + e));`,
      [path],
    );
    assert.equal(reply, 'after');
  });

  test('binary exports round-trip byte for byte', async () => {
    const path = join(dir, 'report.pdf');
    const bytes = [37, 80, 68, 70, 0, 255, 10];
    assert.deepEqual(await invoke(session, 'write_binary_file', { path, contents: bytes }), { ok: true, value: null });
    assert.deepEqual([...readFileSync(path)], bytes);
    assert.deepEqual(await invoke(session, 'read_file_bytes', { path }), { ok: true, value: bytes });
  });

  test('readers refuse what they must with the host texts', async () => {
    const exe = join(dir, 'tool.exe');
    writeFileSync(exe, 'MZ');
    const missing = join(dir, 'missing.md');
    assert.deepEqual(await invoke(session, 'read_text_file_for_chat', { path: exe }), {
      ok: false,
      error: "File extension 'exe' is not in the allowlist",
    });
    assert.deepEqual(await invoke(session, 'read_file_content', { path: missing }), {
      ok: false,
      error: `Cannot resolve path ${missing}: No such file or directory (os error 2)`,
    });
    assert.deepEqual(await invoke(session, 'fs_read_file', { path: '/etc/passwd' }), {
      ok: false,
      error: 'Path is in the system-protected list: /etc/passwd',
    });
  });

  test('a long content search does not hold up other commands', async () => {
    const tree = join(dir, 'tree');
    for (let d = 0; d < 20; d++) {
      mkdirSync(join(tree, `d${d}`), { recursive: true });
      for (let f = 0; f < 250; f++) writeFileSync(join(tree, `d${d}`, `f${f}.txt`), 'some text\n'.repeat(200));
    }
    const reply = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const b = window.__TVK_BRIDGE__;
       const order = [];
       const search = b.invoke('fs_search_content', { root: arguments[0], query: 'absent', maxResults: 10 })
         .then((v) => (order.push('search'), v));
       const locale = b.invoke('get_install_locale').then((v) => (order.push('locale'), v));
       Promise.all([search, locale]).then(([found]) => done({ found, order }), (e) => done({ error: String(e) }));`,
      [tree],
    );
    assert.deepEqual(reply, { found: [], order: ['locale', 'search'] });
  });

  test('take_screenshot answers with a PNG of the screen', async () => {
    const reply = await invoke(session, 'take_screenshot', {});
    assert.equal(reply.ok, true, reply.error);
    const png = Buffer.from(reply.value, 'base64');
    assert.equal(png.subarray(1, 4).toString(), 'PNG');
    // 1920x1080: the width and height in the IHDR chunk.
    assert.equal(png.readUInt32BE(16), 1920);
    assert.equal(png.readUInt32BE(20), 1080);
  });
});
