// The shell's services as each window may call them, and the page scripts.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { endApp, invoke, run, startApp, waitFor } from './lib/app.js';

const refused = (name) => `Command ${name} not allowed by ACL`;

async function openWindow(session, label) {
  const before = await session.windowHandles();
  const created = await invoke(session, 'plugin:window|create', { label, url: '/' });
  assert.equal(created.ok, true, created.error);
  const handle = await waitFor(`the ${label} window`, async () => {
    const now = await session.windowHandles();
    return now.find((h) => !before.includes(h));
  });
  return handle;
}

describe('services', () => {
  let session;
  let mainHandle;
  before(async () => {
    session = await startApp();
    [mainHandle] = await session.windowHandles();
  });
  after(async () => {
    if (session) await endApp(session);
  });

  test('main is refused what no window may call, and gets what it may', async () => {
    for (const name of ['plugin:updater|check', 'plugin:global-shortcut|register', 'plugin:window|set_title']) {
      assert.deepEqual(await invoke(session, name, { title: 'x' }), { ok: false, error: refused(name) });
    }
    assert.deepEqual(await invoke(session, 'plugin:window|is_decorated', {}), { ok: true, value: false });
    assert.deepEqual(await invoke(session, 'plugin:app|version', {}), { ok: true, value: '1.53.129' });
  });

  test('the page reaches its database through the SQL service', async () => {
    const sql = (op, args) => invoke(session, `plugin:sql|${op}`, { db: 'sqlite:tvk.db', ...args });
    assert.deepEqual(await sql('load', {}), { ok: true, value: 'sqlite:tvk.db' });
    assert.equal((await sql('execute', { query: 'CREATE TABLE t(a, b)', values: [] })).ok, true);
    const inserted = await sql('execute', { query: 'INSERT INTO t(a, b) VALUES ($2, $1)', values: ['x', 'y'] });
    assert.deepEqual(inserted, { ok: true, value: { rowsAffected: 1, lastInsertId: 1 } });
    assert.deepEqual(await sql('select', { query: 'SELECT a, b FROM t', values: [] }), {
      ok: true,
      value: [{ a: 'y', b: 'x' }],
    });
    const typed = await sql('select', { query: 'SELECT $1 AS i, $2 AS r, $3 AS s, $4 AS n', values: [7, 2.5, 'é', null] });
    assert.deepEqual(typed.value, [{ i: 7, r: 2.5, s: 'é', n: null }]);
    for (const name of ['sqlite:other.db', 'sqlite:/tmp/x.db', '/etc/passwd']) {
      assert.equal((await invoke(session, 'plugin:sql|load', { db: name })).ok, false, name);
    }
    const config = process.env.XDG_CONFIG_HOME;
    assert.ok(existsSync(`${config}/example.quorlan.VantoDesktopCommand/tvk.db`));
    await sql('execute', { query: 'DROP TABLE t', values: [] });
  });

  test('native file dialogs answer the chosen path, or null when cancelled', async () => {
    // Starts the dialog in the page, answers it like a user, then collects the answer.
    const dialog = async (op, args, answer) => {
      await session.execute(
        `window.__dialog = window.__TVK_BRIDGE__.invoke(arguments[0], arguments[1]).then(
           (value) => ({ ok: true, value }), (error) => ({ ok: false, error }));`,
        [`plugin:dialog|${op}`, args],
      );
      const { stdout } = await waitFor(`the ${op} dialog`, () =>
        run('xdotool', ['search', '--onlyvisible', '--name', `^${args.title}$`]).catch(() => null),
      );
      await run('xdotool', ['windowactivate', '--sync', stdout.trim().split('\n')[0]]);
      await answer();
      return session.executeAsync('arguments[0](window.__dialog)');
    };
    const cancelled = await dialog('save', { title: 'Export', defaultPath: 'report.pdf' }, () =>
      run('xdotool', ['key', 'Escape']),
    );
    assert.deepEqual(cancelled, { ok: true, value: null });
    const target = `${process.env.TVK_E2E_SCRATCH}/home/report-2026.pdf`;
    const saved = await dialog('save', { title: 'Export', defaultPath: 'report.pdf' }, async () => {
      await run('xdotool', ['key', 'ctrl+a']);
      await run('xdotool', ['type', '--delay', '5', target]);
      await run('xdotool', ['key', 'Return']);
    });
    assert.deepEqual(saved, { ok: true, value: target });
    const none = await dialog('open', { title: 'Import', multiple: true }, () => run('xdotool', ['key', 'Escape']));
    assert.deepEqual(none, { ok: true, value: null });
  });

  test('a link meant for a new window goes to the browser and the page stays', async () => {
    const before = await session.url();
    const log = process.env.TVK_XDG_OPEN_LOG;
    // Earlier files may have launched the browser too: read only what this click adds.
    const logged = () => (existsSync(log) ? readFileSync(log, 'utf8') : '');
    const start = logged().length;
    const after = await session.execute(
      `document.body.insertAdjacentHTML('beforeend',
         '<a id="out" href="https://example.com/docs?a=1" target="_blank"><span id="inner">docs</span></a>');
       document.getElementById('inner').click();
       return location.href;`,
    );
    assert.equal(after, before);
    const opened = await waitFor('the browser launcher', () => logged().slice(start));
    assert.equal(opened, 'https://example.com/docs?a=1\n');
    assert.equal(await session.url(), before);
  });

  test('a window with another label may call commands but no service', async () => {
    await session.switchToWindow(await openWindow(session, 'other'));
    assert.deepEqual(await invoke(session, 'get_install_locale', {}), { ok: true, value: null });
    assert.deepEqual(await invoke(session, 'plugin:app|version', {}), {
      ok: false,
      error: refused('plugin:app|version'),
    });
    await session.closeWindow();
    await session.switchToWindow(mainHandle);
  });

  test('quickchat may not end the process; main may', async () => {
    await session.switchToWindow(await openWindow(session, 'quickchat'));
    assert.deepEqual(await invoke(session, 'plugin:process|exit', { code: 0 }), {
      ok: false,
      error: refused('plugin:process|exit'),
    });
    await session.switchToWindow(mainHandle);
    // The process ends before it can answer; the session goes with it.
    await invoke(session, 'plugin:process|exit', { code: 0 }).catch(() => {});
    session = await endApp(session).then(() => null, () => null);
  });
});
