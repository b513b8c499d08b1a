// Writes acknowledged by the page survive the app being killed at any moment.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { endApp, forgetEverything, killHosts, startApp } from './lib/app.js';
import { standin } from './lib/standin.js';

const CYCLES = Number(process.env.TVK_CRASH_CYCLES ?? 24);
const PATH = '/api/me/crash-probe';

const inPage = (session, body, args = []) =>
  session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const b = window.__TVK_BRIDGE__;
     (async () => { ${body} })().then(done, (e) => done({ error: String(e) }));`,
    args,
  );

async function prepare(session) {
  await inPage(
    session,
    `await b.credentials.storeCredential('AUTH_TOKEN', 'e2e-access-token');
     localStorage.setItem('tvk_auth_expires_at', String(Date.now() + 3600e3));`,
  );
  const [check] = await inPage(session, `const db = await b.getDb(); return db.select('PRAGMA integrity_check');`);
  return check;
}

describe('outbox under crashes', () => {
  test(`every acknowledged write reaches the stand-in once, over ${CYCLES} kills`, { timeout: 600_000 }, async () => {
    await standin.reset();
    await standin.script({ path: PATH, method: 'PUT', status: 503 });
    const acknowledged = new Set();
    for (let cycle = 0; cycle < CYCLES; cycle++) {
      const session = await startApp();
      assert.deepEqual(await prepare(session), { integrity_check: 'ok' }, `cycle ${cycle}`);
      let alive = true;
      const killer = new Promise((resolve) =>
        setTimeout(() => {
          alive = false;
          killHosts().then(resolve, resolve);
        }, 150 + Math.random() * 900),
      );
      for (let n = 0; alive; n++) {
        const token = `c${cycle}-w${n}`;
        const answer = await inPage(
          session,
          `return b.outbox.sendOrEnqueue({ endpoint: arguments[0], method: 'PUT', body: { token: arguments[1] },
             kind: 'crash-probe', dedupeKey: arguments[1] });`,
          [PATH, token],
        ).catch(() => null);
        if (answer === false && alive) acknowledged.add(token);
      }
      await killer;
      await session.delete().catch(() => {});
    }

    // The service recovers; the next window delivers everything queued.
    await standin.reset();
    await standin.script({ path: PATH, method: 'PUT', status: 200, body: '{}' });
    const session = await startApp();
    assert.deepEqual(await prepare(session), { integrity_check: 'ok' });
    const left = await inPage(
      session,
      `const db = await b.getDb();
       // A pass already running (the window's own, at start) is waited out.
       for (const until = Date.now() + 18_000; Date.now() < until; ) {
         await db.execute("UPDATE outbox SET next_retry_at = '2000-01-01T00:00:00.000Z'");
         await b.outbox.processOutbox();
         const [row] = await db.select('SELECT COUNT(*) AS n FROM outbox');
         if (row.n === 0) return 0;
         await new Promise((r) => setTimeout(r, 200));
       }
       return db.select('SELECT attempts, last_error, next_retry_at FROM outbox LIMIT 3');`,
    );
    await forgetEverything(session);
    await endApp(session);
    assert.equal(left, 0, `rows left undelivered: ${JSON.stringify(left)}`);

    const reply = await standin.requests();
    const delivered = (Array.isArray(reply) ? reply : reply.requests).filter((r) => r.path === PATH);
    const keyOf = (r) => {
      const h = r.headers;
      const pair = Array.isArray(h) ? h.find(([n]) => n.toLowerCase() === 'idempotency-key') : null;
      return pair ? pair[1] : h['idempotency-key'];
    };
    // The stand-in counts a write once per idempotency key.
    const tokensByKey = new Map();
    for (const r of delivered) tokensByKey.set(keyOf(r), JSON.parse(r.body ?? r.bodyText).token);
    const tokens = [...tokensByKey.values()];
    const seen = new Set(tokens);
    assert.equal(tokens.length, seen.size, 'a write arrived under two keys');
    const missing = [...acknowledged].filter((t) => !seen.has(t));
    assert.deepEqual(missing, [], `${missing.length} of ${acknowledged.size} acknowledged writes never arrived`);
    console.log(`# crash test: ${CYCLES} kills, ${acknowledged.size} acknowledged writes, ${seen.size} delivered`);
  });
});
