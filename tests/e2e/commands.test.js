// Command errors as the page sees them through the real IPC.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { endApp, invoke, startApp } from './lib/app.js';

const rejections = [
  {
    cmd: 'fs_move',
    args: {},
    exact: 'invalid args `src` for command `fs_move`: command fs_move missing required key src',
  },
  { cmd: 'FS_MOVE', args: {}, exact: 'Command FS_MOVE not found' },
  {
    cmd: 'fs_search_files',
    args: { root: '/', pattern: 'x', maxResults: 4294967296 },
    prefix: 'invalid args `maxResults` for command `fs_search_files`: invalid value: ',
  },
  {
    cmd: 'write_binary_file',
    args: { path: '/tmp/x', contents: 'AAE=' },
    prefix: 'invalid args `contents` for command `write_binary_file`: invalid type: ',
  },
  {
    cmd: 'oidc_login',
    args: { url: 'http://127.0.0.1/', timeoutSecs: '300' },
    prefix: 'invalid args `timeoutSecs` for command `oidc_login`: invalid type: ',
  },
];

describe('commands', () => {
  let session;
  before(async () => {
    session = await startApp();
  });
  after(async () => {
    if (session) await endApp(session);
  });

  for (const { cmd, args, exact, prefix } of rejections) {
    test(`${cmd}(${JSON.stringify(args)}) rejects with the host's text`, async () => {
      const reply = await invoke(session, cmd, args);
      assert.equal(reply.ok, false, `resolved with ${JSON.stringify(reply.value)}`);
      assert.equal(typeof reply.error, 'string');
      if (exact) assert.equal(reply.error, exact);
      else assert.ok(reply.error.startsWith(prefix), reply.error);
    });
  }

  test('a synchronous and an asynchronous command started together both answer', async () => {
    const reply = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const bridge = window.__TVK_BRIDGE__;
       const order = [];
       const settle = (name, p) => p.then(
         (value) => (order.push(name), { ok: true, value: value === undefined ? null : value }),
         (error) => (order.push(name), { ok: false, error }));
       const slow = settle('oidc_login', bridge.invoke('oidc_login', { url: 'http://127.0.0.1/', timeoutSecs: '300' }));
       const quick = settle('take_launch_deeplink', bridge.invoke('take_launch_deeplink'));
       Promise.all([slow, quick]).then(([slow, quick]) => done({ slow, quick, order }));`,
    );
    assert.deepEqual(reply.quick, { ok: true, value: null });
    assert.equal(reply.slow.ok, false);
    assert.ok(reply.slow.error.startsWith('invalid args `timeoutSecs` for command `oidc_login`: invalid type: '));
    assert.equal(reply.order.length, 2);
  });
});
