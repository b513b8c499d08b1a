// A browser sign-in through the host's loopback listener and the stand-in's provider.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { endApp, forgetEverything, startApp } from './lib/app.js';
import { standin } from './lib/standin.js';

describe('browser sign-in', () => {
  let session;
  before(async () => {
    await standin.reset();
    session = await startApp();
    await session.setTimeouts({ script: 60000 });
  });
  after(async () => {
    if (!session) return;
    await forgetEverything(session);
    await endApp(session);
  });

  test('completes, stores the tokens and the user, and sent a PKCE authorization request', async () => {
    const result = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const b = window.__TVK_BRIDGE__;
       (async () => {
         await b.login();
         // What the sign-in page does next: the user of the new tokens becomes the current user.
         await b.syncUserIdFromIdToken();
         const stored = {};
         for (const key of ['AUTH_TOKEN', 'REFRESH_TOKEN', 'ID_TOKEN']) {
           stored[key] = !!(await b.invoke('get_credential', { key }));
         }
         const db = await b.getDb();
         const [row] = await db.select("SELECT value FROM settings WHERE key = 'USER_ID'");
         return { stored, userId: row ? row.value : null };
       })().then(done, (e) => done({ error: String(e) }));`,
    );
    assert.deepEqual(result.stored, { AUTH_TOKEN: true, REFRESH_TOKEN: true, ID_TOKEN: true }, JSON.stringify(result));
    const settings = await (await fetch(`${process.env.TVK_STANDIN_CONTROL}/signin`)).json();
    const subject = settings.user?.sub ?? settings.sub;
    assert.ok(subject, JSON.stringify(settings));
    assert.equal(result.userId, subject);

    const reply = await standin.requests();
    const requests = Array.isArray(reply) ? reply : reply.requests;
    const authorize = requests.find((r) => r.path.startsWith('/connect/authorize'));
    assert.ok(authorize, 'no authorization request was recorded');
    const query = new URL(authorize.path, 'https://x').searchParams;
    assert.equal(query.get('client_id'), 'tvk-desktop');
    assert.equal(query.get('redirect_uri'), 'http://127.0.0.1:19847/callback');
    assert.equal(query.get('code_challenge_method'), 'S256');
    assert.match(query.get('code_challenge'), /^[A-Za-z0-9_-]{43}$/);
    assert.match(query.get('state'), /^[0-9a-f]{64}$/);
    assert.match(query.get('nonce'), /^[0-9a-f]{64}$/);
    assert.equal(query.get('scope'), 'openid profile email roles customer_info offline_access');
    assert.ok(authorize.path.includes('scope=openid+profile+email+roles+customer_info+offline_access'));
  });
});
