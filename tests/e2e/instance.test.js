// One running host per user: a later launch hands over and ends.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { binary, endApp, launchDirectly, startApp } from './lib/app.js';

describe('single instance', () => {
  let session;
  before(async () => {
    session = await startApp();
  });
  after(async () => {
    if (session) await endApp(session);
  });

  test('a second launch passes its deep link to the running page and ends with code 0', async () => {
    await session.execute(
      `window.__links = [];
       window.__TVK_BRIDGE__.listen('deeplink-received', (e) => window.__links.push(e.payload));`,
    );
    const link = 'quorlan-tvk://signin?code=abc|def&x=1';
    const started = Date.now();
    const second = launchDirectly(['--flag', link, 'quorlan-tvk://later']);
    const { code, signal, stderr } = await second.exited;
    assert.deepEqual({ code, signal }, { code: 0, signal: null }, stderr);
    assert.ok(Date.now() - started < 5000, `hand-over took ${Date.now() - started} ms`);
    const links = await session.executeAsync(
      `const done = arguments[0];
       const poll = () => (window.__links.length ? done(window.__links) : setTimeout(poll, 50));
       poll();`,
    );
    assert.deepEqual(links, [link]);
    assert.ok(binary);
  });
});
