// The page as the host serves it: origin, secure context, headers, and the
// channel to the host that only the page itself gets.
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

  test('a frame, even at our origin, gets no channel and no inbox, cannot take the page\'s, and hears none of its answers or events', async () => {
    const seen = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       (async () => {
         const b = window.__TVK_BRIDGE__;
         const load = (frame) => new Promise((r) => { frame.onload = r; document.body.append(frame); });
         const blank = document.createElement('iframe');
         await load(blank);
         const own = document.createElement('iframe');
         own.sandbox = 'allow-same-origin';
         own.src = '/index.html';
         await load(own);
         const frames = [blank.contentWindow, own.contentWindow];
         const result = { inboxes: frames.map((w) => typeof w.__tvkInbox), offers: 0, heard: 0 };
         try { frames[1].top.__tvkInbox.listen(() => {}); result.takeOver = 'taken'; }
         catch (e) { result.takeOver = e.message; }
         for (const w of frames) {
           // A receiver of the frame's own, and a hello as the page says it.
           w.__tvkInbox = Object.freeze({ deliver() { result.heard++; }, listen() {} });
           w.addEventListener('message', (e) => { if (e.ports.length || e.data?.tvk === 'port') result.offers++; });
           w.postMessage({ tvk: 'hello' }, location.origin);
         }
         const got = [];
         const stop = await b.listen('page-test-probe', (e) => got.push(e.payload));
         await b.emit('page-test-probe', 'one');
         result.got = got.slice();
         result.version = typeof (await b.appVersion());
         await new Promise((r) => setTimeout(r, 300));
         stop();
         blank.remove();
         own.remove();
         done(result);
       })().catch((e) => done({ error: String(e) }));`,
    );
    assert.deepEqual(seen, {
      inboxes: ['undefined', 'undefined'],
      takeOver: 'host bridge: the inbox is taken',
      offers: 0,
      heard: 0,
      got: ['one'],
      version: 'string',
    });
  });
});
