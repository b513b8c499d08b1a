// Calls the host refuses at its entry: payloads nested too deep, and a
// statement that is not text.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { endApp, invoke, startApp } from './lib/app.js';

describe('call limits', () => {
  let session;
  before(async () => {
    session = await startApp();
  });
  after(async () => {
    if (session) await endApp(session);
  });

  const nested = (depth) => session.executeAsync(
    `const done = arguments[arguments.length - 1];
     let value = 1;
     for (let i = 0; i < arguments[0]; i++) value = [value];
     window.__TVK_BRIDGE__.invoke('plugin:event|emit', { event: 'deep', payload: value }).then(
       () => done({ ok: true }), (error) => done({ ok: false, error: String(error) }));`,
    [depth],
  );

  test('a deeply nested payload is refused and the host answers the next call', async () => {
    assert.deepEqual(await nested(100), { ok: true });
    assert.deepEqual(await nested(20000), { ok: false, error: 'Refusing a call nested deeper than 256 levels' });
    const next = await invoke(session, 'get_install_locale', {});
    assert.equal(next.ok, true, next.error);
  });

  test('a statement that is not text is a type error', async () => {
    const sql = (query) => invoke(session, 'plugin:sql|execute', { db: 'sqlite:tvk.db', query, values: [] });
    assert.deepEqual(await sql(5), {
      ok: false,
      error: 'invalid args `query` for command `execute`: invalid type: integer `5`, expected a string',
    });
    assert.equal((await sql('SELECT 1')).ok, true);
  });
});
