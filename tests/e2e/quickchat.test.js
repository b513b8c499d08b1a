// Alt+L and the quick-chat window in the real host under Xvfb and openbox:
// the X window it makes, the page inside it, the tray icon on the session
// bus, and a grab that another X client already holds.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';

import { endApp, forgetEverything, invoke, killHosts, launchedHosts, run, startApp, waitFor } from './lib/app.js';
import { PRODUCT_KEY, signedInOnChat } from './lib/chat.js';
import { screenshot } from './lib/ui.js';
import { standin } from './lib/standin.js';
import { pressUntilShown, quickChatHandle, quickChatWindows, waitMapped, windowInfo } from './lib/quickchat.js';

const PROMPT = 'What is 41 characters long, more or less?';
const TITLE = '⚡ What is 41 characters long, more or less…';
const ANSWER = 'A quick answer.\nIts second line.';

const key = (combo) => run('xdotool', ['key', combo]);

async function xprop(id, ...names) {
  const { stdout } = await run('xprop', ['-id', String(id), ...names]);
  return stdout;
}

async function activeWindow() {
  const { stdout } = await run('xprop', ['-root', '_NET_ACTIVE_WINDOW']);
  return parseInt(stdout.match(/0x[0-9a-f]+/)[0], 16);
}

async function screenSize() {
  const { stdout } = await run('xwininfo', ['-root']);
  return { width: Number(stdout.match(/Width: (\d+)/)[1]), height: Number(stdout.match(/Height: (\d+)/)[1]) };
}

async function assertMadeAsSpecified(id) {
  const info = await windowInfo(id);
  const screen = await screenSize();
  assert.deepEqual(info, {
    mapped: true,
    width: 400,
    height: 280,
    x: (screen.width - 400) / 2,
    y: (screen.height - 280) / 2,
  });
  const props = await xprop(id, 'WM_NAME', '_NET_WM_STATE');
  assert.match(props, /WM_NAME\(\w+\) = "QuickChat"/);
  assert.match(props, /_NET_WM_STATE_ABOVE/);
  assert.match(props, /_NET_WM_STATE_SKIP_TASKBAR/);
}

async function trayProperty(pid, name) {
  const { stdout } = await run('gdbus', [
    'call', '--session', '--dest', `org.kde.StatusNotifierItem-${pid}-1`, '--object-path', '/StatusNotifierItem',
    '--method', 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', name,
  ]);
  return stdout.trim();
}

// Whatever a hung try still waits on must not keep this file running long
// past its last test; by then the time-outs of its tools and driver calls
// have ended what it started.
let abandonedTry = false;
after(() => {
  if (abandonedTry) setTimeout(() => process.exit(), 70000).unref();
});

describe('quick chat', () => {
  let session;
  let mainHandle;
  // A signed-in host on the chat page, its gateway answering ANSWER.
  async function freshHost() {
    session = await signedInOnChat();
    [mainHandle] = await session.windowHandles();
    await standin.configure('gateway', { content: ANSWER });
  }
  before(freshHost);
  after(async () => {
    if (!session) return;
    await session.switchToWindow(mainHandle).catch(() => {});
    await forgetEverything(session).catch(() => {});
    await killHosts();
    await session.delete().catch(() => {});
  });

  test('the tray icon carries its tooltip on the session bus, takes updates and has no menu', async () => {
    const [pid] = launchedHosts();
    assert.equal(await trayProperty(pid, 'ToolTip'), "(<('', @a(iiay) [], 'Vanto Desktop Command\\nSavings: $0.00', '')>,)");
    assert.equal(await trayProperty(pid, 'Id'), "(<'main-tray'>,)");
    for (const text of ['x', '']) {
      assert.deepEqual(await invoke(session, 'update_tray_tooltip', { text }), { ok: true, value: null });
      assert.equal(await trayProperty(pid, 'ToolTip'), `(<('', @a(iiay) [], '${text}', '')>,)`);
    }
    await assert.rejects(trayProperty(pid, 'Menu'), /Menu/);
  });

  test('Alt+L makes, hides and shows the window; a held key toggles once', async () => {
    assert.deepEqual(await quickChatWindows(), []);
    const id = await pressUntilShown();
    await assertMadeAsSpecified(id);
    await key('alt+l');
    await waitMapped(id, false);
    await key('alt+l');
    await waitMapped(id, true);
    await waitFor('the shown window to have the focus', async () => (await activeWindow()) === id);

    // Held for a while the key repeats; the window still changes state once.
    await run('xdotool', ['keydown', 'alt+l']);
    await sleep(1500);
    await run('xdotool', ['keyup', 'alt+l']);
    await waitMapped(id, false);
    await sleep(500);
    assert.equal((await windowInfo(id)).mapped, false);

    await key('alt+l');
    await waitMapped(id, true);
    await waitFor('the window to have the focus', async () => (await activeWindow()) === id);

    // The driver can hang on a page of a host whose window was hidden and
    // shown this way under load, so the next tests drive a fresh host.
    await session.delete().catch(() => {});
    await killHosts();
    await freshHost();
  });

  test('a prompt is answered in the small window, kept as a ⚡ conversation and opened in main', async () => {
    // Under load this flow has failed now and then in the automation rather
    // than in the app: a driver call that never returns (it blocks the whole
    // session), or a window move that did not come within its wait. A try
    // that fails or hangs gets another on a fresh host, up to three in all;
    // each failure is printed.
    for (let attempt = 1; ; attempt++) {
      const timer = new AbortController();
      const flow = promptAnsweredAndOpenedInMain(session, mainHandle);
      flow.catch(() => {}); // a hung try fails later, once its host is gone
      const outcome = await Promise.race([
        flow.then(() => 'done', (e) => e),
        sleep(75000, new Error('the try hung'), { signal: timer.signal }),
      ]);
      timer.abort();
      if (outcome === 'done') return;
      if (attempt === 3) throw outcome;
      console.error(`quick chat: try ${attempt} failed (${outcome.message}); trying again on a fresh host`);
      abandonedTry = true;
      // Its host gone, a hung call fails and the session can end.
      await killHosts();
      await session.delete().catch(() => {});
      await freshHost();
      await session.executeAsync(
        `const done = arguments[arguments.length - 1];
         window.__TVK_BRIDGE__.getDb()
           .then(async (db) => { await db.execute('DELETE FROM messages'); await db.execute('DELETE FROM conversations'); })
           .then(() => done(null), (e) => done(String(e)));`,
      );
    }
  });

  // Works with the session it is given: a hung try must never drive the next one's.
  async function promptAnsweredAndOpenedInMain(session, mainHandle) {
    const id = await pressUntilShown();
    const handle = await quickChatHandle(session, mainHandle);
    // The window's own copy of the page runs its start-up first; then the
    // user types into the window Alt+L showed, its input having the focus.
    await waitFor('the focused quick-chat input', () =>
      session.execute(`return document.hasFocus() && document.activeElement?.matches('input[type="text"]:enabled')`),
    );
    await run('xdotool', ['type', '--delay', '20', PROMPT]);
    await key('Return');
    const shown = await waitFor('the answer in the quick-chat window', () =>
      session.execute(`const log = document.querySelector('[role="log"]'); return log ? log.innerText : null;`),
    );
    assert.equal(shown, ANSWER);
    await screenshot('quickchat-answer-en-dark');
    const rows = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__TVK_BRIDGE__.getDb()
         .then((db) => db.select("SELECT c.id, c.title, m.role, m.content FROM conversations c JOIN messages m ON m.conv_id = c.id WHERE c.title LIKE '⚡%' ORDER BY m.ts, m.rowid"))
         .then(done, (e) => done(String(e)));`,
    );
    assert.deepEqual(
      rows.map((r) => [r.title, r.role, r.content]),
      [
        [TITLE, 'user', PROMPT],
        [TITLE, 'assistant', ANSWER],
      ],
    );
    const convId = rows[0].id;
    const sent = (await standin.requests()).filter((r) => r.method === 'POST' && r.path === '/v1/chat/completions');
    const body = JSON.parse(sent.at(-1).body);
    assert.deepEqual(body.messages.map((m) => m.role), ['system', 'user']);
    assert.equal(body.stream, undefined);
    const headers = Object.fromEntries(sent.at(-1).headers.map(([k, v]) => [k.toLowerCase(), v]));
    assert.equal(headers['x-vanto-key'], PRODUCT_KEY);

    // A script click: the button hides its own window, and a driver click may
    // wait for a frame that a hidden window never draws.
    await session.execute(`document.querySelector('button[aria-label="Open in main window"]').click()`);
    await waitMapped(id, false);
    assert.equal(handle === mainHandle, false);
    await session.switchToWindow(mainHandle);
    const main = () =>
      session.execute(
        `return { path: location.pathname, active: window.__TVK_BRIDGE__.chatStore.getState().activeConversationId,
                  sidebar: document.querySelector('nav[aria-label="Conversations"]')?.innerText ?? '' };`,
      );
    await waitFor('main on /chat with the quick-chat conversation', async () => {
      const seen = await main();
      // The sidebar draws the ⚡ as its own icon before the rest of the title.
      return seen.path === '/chat' && seen.active === convId && seen.sidebar.includes(TITLE.slice(2));
    }).catch(async (e) => {
      throw new Error(`${e.message}: ${JSON.stringify(await main())}`);
    });
  }

  // The driver may hang on a page its own window hid and the shortcut showed
  // again, so the next test drives the fresh page this one makes.
  test('closed, the window is made again alike by the next Alt+L', async () => {
    const [id] = await quickChatWindows();
    if (!(await windowInfo(id))?.mapped) await key('alt+l');
    await waitMapped(id, true);
    await waitFor('the window to have the focus', async () => (await activeWindow()) === id);
    await key('alt+F4'); // the window manager's close
    await waitFor('the closed window to be gone', async () => (await windowInfo(id)) === null);
    const again = await pressUntilShown();
    assert.notEqual(again, id);
    await assertMadeAsSpecified(again);
  });

  test('language and theme changed in main reach the shown quick-chat window', async () => {
    await session.switchToWindow(mainHandle);
    await session.execute(
      `const s = window.__TVK_BRIDGE__.settingsStore.getState(); s.setLanguage('nb'); if (s.theme === 'dark') s.toggleTheme();`,
    );
    const [id] = await quickChatWindows();
    await waitMapped(id, true);
    await quickChatHandle(session, mainHandle);
    await waitFor('the quick-chat page in Norwegian and light', () =>
      session.execute(
        `return document.querySelector('h1').textContent === 'Hurtigchat' && !document.documentElement.classList.contains('dark')
           && document.documentElement.lang === 'no' && document.activeElement?.matches('input[type="text"]');`,
      ),
    );
    await screenshot('quickchat-answer-nb-light');
    await session.switchToWindow(mainHandle);
    await session.execute(`const s = window.__TVK_BRIDGE__.settingsStore.getState(); s.setLanguage('en'); s.toggleTheme();`);
    await key('alt+l');
    await waitMapped(id, false);
  });

  test('a hidden quick-chat window keeps the process and Alt+L alive after main closes', async () => {
    await session.switchToWindow(mainHandle);
    await forgetEverything(session);
    const [pid] = launchedHosts();
    await invoke(session, 'plugin:window|close', {}).catch(() => {});
    await waitFor('main to be gone', async () => {
      const { stdout } = await run('xdotool', ['search', '--name', '^Vanto Desktop Command$']).catch(() => ({ stdout: '' }));
      return stdout.trim() === '';
    });
    await sleep(1000);
    assert.deepEqual(launchedHosts(), [pid]);
    const id = await pressUntilShown();
    await waitFor('the window to have the focus', async () => (await activeWindow()) === id);
    await key('alt+F4');
    // No window is left, so the process ends.
    await waitFor('the host to exit', () => launchedHosts().length === 0, { timeoutMs: 10000 });
  });
});

describe('Alt+L held by another X client', () => {
  let holder;
  let home;
  let session;
  before(async () => {
    // Another copy of the host on its own session bus and folders takes the grab first.
    home = mkdtempSync(join(tmpdir(), 'tvk-holder-'));
    const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'd'), XDG_CONFIG_HOME: join(home, 'c'), XDG_CACHE_HOME: join(home, 'k') };
    delete env.DBUS_SESSION_BUS_ADDRESS;
    holder = spawn('dbus-run-session', ['--', process.env.TVK_BINARY], { env, stdio: 'ignore', detached: true });
    await waitFor('the holder to take Alt+L', async () => {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Vanto Desktop Command$']).catch(() => ({ stdout: '' }));
      return stdout.trim() !== '';
    });
    await sleep(1000);
  });
  after(async () => {
    // The quick-chat window of the earlier tests kept its page alive past their
    // clean-up; this start has none, so what it forgets stays forgotten.
    if (session) await forgetEverything(session).catch(() => {});
    if (session) await endApp(session);
    if (holder) {
      try {
        process.kill(-holder.pid, 'SIGTERM');
      } catch {}
      await new Promise((resolve) => (holder.exitCode !== null ? resolve() : holder.on('exit', resolve)));
    }
    if (home) rmSync(home, { recursive: true, force: true });
  });

  test('the refusal is reported on standard error and the main window still works', async () => {
    const log = join(process.env.TVK_E2E_SCRATCH, 'logs', 'webdriver.log');
    const before = readFileSync(log, 'utf8').length;
    session = await startApp();
    const line = await waitFor('the setup failure line', () =>
      readFileSync(log, 'utf8').slice(before).split('\n').find((l) => l.startsWith('Failed to setup app: ')),
    );
    assert.equal(line, 'Failed to setup app: the X server refused the key grab for Alt+L: BadAccess (attempt to access private resource denied)');
    assert.deepEqual(await invoke(session, 'get_install_locale', {}), { ok: true, value: null });
    assert.ok(await session.execute('return document.querySelector("h1").textContent'));
    // The tray icon was made before the shortcut failed.
    const [pid] = launchedHosts();
    assert.match(await trayProperty(pid, 'ToolTip'), /Savings: \$0\.00/);
  });
});

describe('without a session bus', () => {
  test('the tray failure is reported, Alt+L is not tried and the main window opens', async () => {
    const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus' };
    const child = spawn(process.env.TVK_BINARY, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => (stderr += d));
    const exited = new Promise((resolve) => child.on('exit', resolve));
    try {
      const line = await waitFor('the setup failure line', () => stderr.split('\n').find((l) => l.startsWith('Failed to setup app: ')));
      assert.match(line, /^Failed to setup app: the tray icon needs the session bus: /);
      await waitFor('the main window', async () => {
        const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(child.pid)]).catch(() => ({ stdout: '' }));
        return stdout.trim() !== '';
      });
      await key('alt+l');
      await sleep(1500);
      assert.deepEqual(await quickChatWindows(), []);
    } finally {
      child.kill('SIGTERM');
      await exited;
    }
  });
});
