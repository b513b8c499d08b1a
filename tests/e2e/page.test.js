// The page as the host serves it: origin, secure context, headers.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { endApp, startApp } from './lib/app.js';

describe('the page', () => {
  let session;
  before(async () => {
    session = await startApp();
  });
  after(async () => {
    if (session) await endApp(session);
  });

  test('loads from our scheme in a secure context with Web Crypto', async () => {
    const page = await session.execute(`return {
      href: location.href,
      secure: isSecureContext,
      subtle: typeof crypto.subtle,
      randomUUID: typeof crypto.randomUUID,
      h1: document.querySelector('h1')?.textContent,
    }`);
    assert.match(page.href, /^app:\/\/localhost\//);
    assert.equal(page.secure, true);
    assert.equal(page.subtle, 'object');
    assert.equal(page.randomUUID, 'function');
    assert.equal(page.h1, 'Welcome to Vanto Desktop Command');
  });

  test('an app path without a file is answered with index.html and the content security policy', async () => {
    const reply = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const read = (path) => fetch(path).then(async (r) => ({
         status: r.status, csp: r.headers.get('content-security-policy'), body: await r.text() }));
       Promise.all([read('/help/demo'), read('/index.html')]).then(
         ([demo, index]) => done({ demo, index }), (e) => done({ error: String(e) }));`,
    );
    assert.equal(reply.error, undefined);
    const { demo, index } = reply;
    assert.equal(demo.status, 200);
    assert.equal(index.status, 200);
    assert.ok(demo.body.length > 0);
    assert.equal(demo.body, index.body);
    assert.ok(demo.csp, 'Content-Security-Policy header is missing');
    assert.ok(demo.csp.startsWith("default-src 'self'; connect-src"), demo.csp);
  });
});
