// Deferred writes to the maker's service, against the stand-in.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';

import { endApp, forgetEverything, startApp } from './lib/app.js';
import { standin } from './lib/standin.js';

const received = async () => {
  const reply = await standin.requests();
  return (Array.isArray(reply) ? reply : reply.requests).filter((r) => r.path === '/api/me/theme');
};
const header = (request, name) => {
  const headers = request.headers;
  if (Array.isArray(headers)) {
    const pair = headers.find(([n]) => n.toLowerCase() === name);
    return pair ? pair[1] : undefined;
  }
  return headers[name];
};

// Runs `body` in the page with b = the bridge, awaiting its promise.
const inPage = (session, body, args = []) =>
  session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const b = window.__TVK_BRIDGE__;
     (async () => { ${body} })().then(done, (e) => done({ error: String(e) }));`,
    args,
  );

const signIn = (session) =>
  inPage(
    session,
    `await b.credentials.storeCredential('AUTH_TOKEN', 'e2e-access-token');
     localStorage.setItem('tvk_auth_expires_at', String(Date.now() + 3600e3));`,
  );

const queued = (session) =>
  inPage(session, `const db = await b.getDb(); return db.select('SELECT id, body, attempts, next_retry_at FROM outbox');`);

const makeDue = (session) =>
  inPage(session, `const db = await b.getDb(); await db.execute("UPDATE outbox SET next_retry_at = '2000-01-01T00:00:00.000Z'");`);

const write = (session, theme) =>
  inPage(
    session,
    `return b.outbox.sendOrEnqueue({ endpoint: '/api/me/theme', method: 'PUT', body: { theme: arguments[0] },
       kind: 'theme', dedupeKey: 'theme' });`,
    [theme],
  );

describe('outbox', () => {
  let session;
  before(async () => {
    session = await startApp();
    await signIn(session);
  });
  beforeEach(() => standin.reset());
  after(async () => {
    if (!session) return;
    await forgetEverything(session);
    await endApp(session);
  });

  test('a failing write is sent once, queued, replaced by a newer one, then delivered with its row id', async () => {
    await standin.script({ path: '/api/me/theme', method: 'PUT', status: 503, times: 2 });
    assert.equal(await write(session, 'dark'), false);
    assert.equal(await write(session, 'light'), false);
    const rows = await queued(session);
    assert.equal(rows.length, 1, JSON.stringify(rows));
    assert.equal(JSON.parse(rows[0].body).theme, 'light');
    const direct = await received();
    assert.equal(direct.length, 2);
    assert.equal(header(direct[0], 'authorization'), 'Bearer e2e-access-token');

    await standin.reset();
    await standin.script({ path: '/api/me/theme', method: 'PUT', status: 200, body: '{}' });
    await makeDue(session);
    await inPage(session, 'await b.outbox.processOutbox();');
    const delivered = await received();
    assert.equal(delivered.length, 1);
    assert.equal(header(delivered[0], 'idempotency-key'), rows[0].id);
    assert.deepEqual(await queued(session), []);
  });

  test('a retry follows the back-off, and a row given up at attempt 6 is never sent again', async () => {
    await standin.script({ path: '/api/me/theme', method: 'PUT', status: 503 });
    assert.equal(await write(session, 'dark'), false);
    await makeDue(session);
    const before = Date.now();
    await inPage(session, 'await b.outbox.processOutbox();');
    const [row] = await queued(session);
    assert.equal(row.attempts, 1);
    const wait = Date.parse(row.next_retry_at) - before;
    assert.ok(wait > 55_000 && wait < 65_000, `next retry in ${wait} ms`);

    await inPage(session, `const db = await b.getDb(); await db.execute('UPDATE outbox SET attempts = 5');`);
    await makeDue(session);
    await inPage(session, 'await b.outbox.processOutbox();');
    assert.equal((await queued(session))[0].attempts, 6);
    await standin.reset();
    await standin.script({ path: '/api/me/theme', method: 'PUT', status: 200, body: '{}' });
    await makeDue(session);
    await inPage(session, 'await b.outbox.processOutbox();');
    assert.deepEqual(await received(), []);
    await inPage(session, `const db = await b.getDb(); await db.execute('DELETE FROM outbox');`);
  });

  test('a queued row survives a restart and is sent when the service recovers', async () => {
    // The service stays down over the restart (the new window's first pass retries).
    await standin.script({ path: '/api/me/theme', method: 'PUT', status: 503 });
    assert.equal(await write(session, 'dark'), false);
    const [row] = await queued(session);
    await endApp(session);
    session = await startApp();
    assert.deepEqual((await queued(session)).map((r) => r.id), [row.id]);
    await standin.reset();
    await standin.script({ path: '/api/me/theme', method: 'PUT', status: 200, body: '{}' });
    await makeDue(session);
    await inPage(session, 'await b.outbox.processOutbox();');
    const delivered = await received();
    assert.equal(delivered.length, 1);
    assert.equal(header(delivered[0], 'idempotency-key'), row.id);
  });
});
