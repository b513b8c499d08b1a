// The page's secrets, settings record and database in the real app.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { endApp, forgetEverything, startApp } from './lib/app.js';

describe('page data', () => {
  let session;
  before(async () => {
    session = await startApp();
  });
  after(async () => {
    if (!session) return;
    await forgetEverything(session);
    await endApp(session);
  });

  const secretCase = (length) =>
    session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const b = window.__TVK_BRIDGE__;
       const key = 'E2E_SECRET_' + arguments[0];
       const value = 's'.repeat(arguments[0] - 1) + 'Z';
       (async () => {
         await b.credentials.storeCredential(key, value);
         const inKeyring = await b.invoke('get_credential', { key });
         const local = localStorage.getItem(b.credentials.localSecretItem(key));
         const readBack = await b.credentials.getCredential(key);
         await b.credentials.deleteCredential(key);
         return {
           inKeyring: inKeyring === value ? 'value' : inKeyring,
           local: local === null ? null : local.includes('sssss') ? 'clear' : 'encrypted',
           readBack: readBack === value,
           afterDelete: await b.invoke('get_credential', { key }),
         };
       })().then(done, (e) => done({ error: String(e) }));`,
      [length],
    );

  test('a 1,201-character secret is encrypted in local storage with a marker in the keyring', async () => {
    assert.deepEqual(await secretCase(1201), {
      inKeyring: '__ENCRYPTED_IN_LS__',
      local: 'encrypted',
      readBack: true,
      afterDelete: null,
    });
  });

  test('a 1,200-character secret stays in the keyring', async () => {
    assert.deepEqual(await secretCase(1200), { inKeyring: 'value', local: null, readBack: true, afterDelete: null });
  });

  test('the settings record holds version 5 and no secret', async () => {
    const record = await session.execute(
      `const b = window.__TVK_BRIDGE__;
       b.settingsStore.setState({ vantoApiKey: 'vk-e2e-secret-value' });
       return new Promise((r) => setTimeout(() => r(localStorage.getItem('tvk-settings')), 200));`,
    );
    const parsed = JSON.parse(record);
    assert.equal(parsed.version, 5);
    assert.ok(!record.includes('vk-e2e-secret-value'), 'the product key was persisted');
    for (const field of ['vantoApiKey', 'providerKeys', 'language', 'creditBalance']) {
      assert.ok(!(field in parsed.state), `${field} was persisted`);
    }
  });

  test('the database has its schema', async () => {
    const tables = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__TVK_BRIDGE__.getDb()
         .then((db) => db.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"))
         .then((rows) => done(rows.map((r) => r.name)), (e) => done({ error: String(e) }));`,
    );
    assert.equal(Array.isArray(tables), true, JSON.stringify(tables));
    assert.equal(tables.length, 12, JSON.stringify(tables));
    const version = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__TVK_BRIDGE__.getDb()
         .then((db) => db.select("SELECT value FROM settings WHERE key = 'DB_VERSION'"))
         .then((rows) => done(rows[0]?.value ?? null), (e) => done(String(e)));`,
    );
    assert.equal(version, '1.11.0');
  });
});
