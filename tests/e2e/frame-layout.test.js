// The window frame of a signed-in user in the real app: menus and sidebar
// reach their pages, the window buttons and the title bar work the window.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { endApp, forgetEverything, launchDirectly, launchedHosts, run, startApp, waitFor, windowOf, xprop } from './lib/app.js';
import { screenshot, signedInOnChat } from './lib/chat.js';
import { buttonNamed, click, clickButton } from './lib/ui.js';

const where = (session) => session.execute('return location.pathname + location.search + location.hash');
const waitForUrl = (session, url) => waitFor(`the page to show ${url}`, async () => (await where(session)) === url);
const settings = (session, js) => session.execute(`window.__TVK_BRIDGE__.settingsStore.getState().${js}`);
const windowCall = (session, op, args = {}) =>
  session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__TVK_BRIDGE__.pluginCall('window', arguments[0], arguments[1]).then(() => done(null), (e) => done(String(e)));`,
    [op, args],
  );
const wmState = async (window) => xprop(window, '_NET_WM_STATE');
const isMaximized = async (window) => /MAXIMIZED_HORZ/.test(await wmState(window));

async function geometry(window) {
  const { stdout } = await run('xdotool', ['getwindowgeometry', '--shell', window]);
  return Object.fromEntries(stdout.trim().split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
}

const MENU_ROUTES = [
  ['View', 'Chat', '/chat'],
  ['View', 'Lab', '/lab'],
  ['View', 'Knowledge base', '/knowledge'],
  ['View', 'Dashboard', '/dashboard'],
  ['View', 'Credit balance', '/credit-balance'],
  ['View', 'Green AI', '/green-ai'],
  ['View', 'Models', '/settings?tab=models'],
  ['View', 'Analytics', '/analytics'],
  ['View', 'Reports', '/reports'],
  ['View', 'Logs', '/logs'],
  ['Settings', 'My account', '/settings?tab=profile'],
  ['Settings', 'Appearance', '/settings?tab=appearance'],
  ['Settings', 'Billing', '/settings?tab=billing'],
  ['Settings', 'Notifications', '/settings?tab=notifications'],
  ['Settings', 'Providers', '/settings/providers'],
  ['Settings', 'Become an advisor', '/settings?tab=agent'],
  ['Help', 'Help centre', '/help'],
  ['Help', 'Keyboard shortcuts', '/help#shortcuts'],
  ['Help', 'Demo prompts', '/help/demo'],
];

const SIDEBAR_ROUTES = [
  ['Dashboard', '/dashboard'],
  ['Chat', '/chat'],
  ['Lab', '/lab'],
  ['Knowledge Base', '/knowledge'],
  ['Analytics', '/analytics'],
  ['Credit balance', '/credit-balance'],
  ['Billing', '/settings?tab=billing'],
  ['Providers', '/settings/providers'],
  ['Green AI', '/green-ai'],
  ['Become an advisor', '/settings?tab=agent'],
  ['Reports', '/reports'],
  ['Logs', '/logs'],
  ['Appearance', '/settings?tab=appearance'],
];

const RESET_LOOK =
  "const s = window.__TVK_BRIDGE__.settingsStore.getState(); if (s.theme !== 'dark') s.toggleTheme(); s.setLanguage('en'); s.setSidebarCollapsed(false);";

const openerLog = () => {
  try {
    return readFileSync(process.env.TVK_XDG_OPEN_LOG, 'utf8');
  } catch {
    return '';
  }
};
const composerValue = (session) => session.execute("return document.querySelector('textarea').value");

// Visible top-level windows titled like the app's main window.
async function windowsTitled(title) {
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]).catch(() => ({ stdout: '' }));
  return stdout.trim().split('\n').filter(Boolean);
}

const sidebarLink = (label) => `//nav[@aria-label="Main navigation"]//a[normalize-space()="${label}"]`;
const menuItem = (label) => `//*[@role="menu"]//button[@role="menuitem"][span[1][normalize-space()="${label}"]]`;

describe('the frame of a signed-in user', () => {
  let session;
  let window;
  before(async () => {
    session = await signedInOnChat();
    window = await windowOf(launchedHosts()[0]);
  });
  after(async () => {
    if (session) await endApp(session);
  });

  test('every menu item that names a page lands on it', async () => {
    for (const [menu, item, url] of MENU_ROUTES) {
      await clickButton(session, menu);
      await click(session, menuItem(item));
      await waitForUrl(session, url);
      assert.equal(await session.execute("return document.querySelector('[role=menu]')"), null, `${item} left its menu open`);
    }
  });

  test('every sidebar entry lands on its page', async () => {
    await session.execute("history.pushState(null, '', '/dashboard'); dispatchEvent(new PopStateEvent('popstate'))");
    await waitForUrl(session, '/dashboard');
    for (const [label, url] of SIDEBAR_ROUTES) {
      // The chat page has no sidebar; come back to the dashboard through the sidebar's neighbour, the menu.
      if ((await where(session)) === '/chat') {
        await clickButton(session, 'View');
        await click(session, menuItem('Dashboard'));
        await waitForUrl(session, '/dashboard');
      }
      await click(session, sidebarLink(label));
      await waitForUrl(session, url);
      if (url !== '/chat') {
        await waitFor(`${label} marked active on ${url}`, () =>
          session.execute(
            `return document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue?.getAttribute('aria-current') === 'page'`,
            [sidebarLink(label)],
          ),
        );
      }
    }
  });

  test('Ctrl+2 opens the lab from the page but not from the composer', async () => {
    await session.execute("history.pushState(null, '', '/chat'); dispatchEvent(new PopStateEvent('popstate'))");
    await waitForUrl(session, '/chat');
    const composer = await session.findElement('textarea');
    await session.click(composer);
    await run('xdotool', ['key', '--clearmodifiers', 'ctrl+2']);
    await sleep(300);
    assert.equal(await where(session), '/chat');
    await session.execute('document.activeElement.blur()');
    await run('xdotool', ['key', '--clearmodifiers', 'ctrl+2']);
    await waitForUrl(session, '/lab');
  });

  test('screenshots of the frame', async () => {
    await session.execute("history.pushState(null, '', '/dashboard'); dispatchEvent(new PopStateEvent('popstate'))");
    for (const size of ['full', '900x600']) {
      if (size === '900x600') {
        await session.execute(RESET_LOOK);
        if (await isMaximized(window)) await clickButton(session, 'Maximize');
        await waitFor('a restored window', async () => !(await isMaximized(window)));
        await windowCall(session, 'set_size', { width: 900, height: 600 });
        await sleep(500);
      }
      for (const theme of ['dark', 'light']) {
        for (const language of ['en', 'nb']) {
          for (const collapsed of [false, true]) {
            await session.execute(
              `const s = window.__TVK_BRIDGE__.settingsStore.getState();
               if (s.theme !== arguments[0]) s.toggleTheme();
               s.setLanguage(arguments[1]);
               s.setSidebarCollapsed(arguments[2]);`,
              [theme, language, collapsed],
            );
            await sleep(300);
            await screenshot(`frame-${size}-${theme}-${language}-${collapsed ? 'collapsed' : 'expanded'}`);
          }
        }
      }
    }
    await session.execute(RESET_LOOK);
  });

  test('maximize and restore', async () => {
    const before = await isMaximized(window);
    await clickButton(session, 'Maximize');
    await waitFor('the maximized state to flip', async () => (await isMaximized(window)) !== before);
    await clickButton(session, 'Maximize');
    await waitFor('the maximized state to flip back', async () => (await isMaximized(window)) === before);
  });

  test('dragging the title moves the window; a double click maximizes it', async () => {
    if (await isMaximized(window)) await clickButton(session, 'Maximize');
    await waitFor('a restored window', async () => !(await isMaximized(window)));
    await windowCall(session, 'set_size', { width: 900, height: 600 });
    await windowCall(session, 'set_position', { x: 100, y: 100 });
    await sleep(500);
    const start = await geometry(window);
    const region = await session.execute(
      "const r = document.querySelector('[data-testid=title-drag-region]').getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };",
    );
    const x = Math.round(start.X + region.x);
    const y = Math.round(start.Y + region.y);
    await run('xdotool', ['mousemove', '--sync', String(x), String(y), 'mousedown', '1']);
    await sleep(200);
    for (let step = 1; step <= 10; step++) {
      await run('xdotool', ['mousemove', '--sync', String(x + step * 15), String(y + step * 10)]);
      await sleep(30);
    }
    await run('xdotool', ['mouseup', '1']);
    const moved = await waitFor('the window to move', async () => {
      const g = await geometry(window);
      return g.X - start.X >= 100 && g.Y - start.Y >= 60 && g;
    });
    assert.ok(moved.X > start.X && moved.Y > start.Y);

    const now = await geometry(window);
    await run('xdotool', ['mousemove', '--sync', String(now.X + region.x), String(now.Y + region.y), 'click', '--repeat', '2', '--delay', '80', '1']);
    await waitFor('a maximized window after the double click', () => isMaximized(window));
  });

  test('minimize hides the window', async () => {
    await clickButton(session, 'Minimize');
    await waitFor('a hidden window', async () => /_NET_WM_STATE_HIDDEN/.test(await wmState(window)));
    await run('xdotool', ['windowactivate', '--sync', window]);
    await waitFor('the window back', async () => !/_NET_WM_STATE_HIDDEN/.test(await wmState(window)));
  });

  test('Edit cuts, undoes, pastes and selects all in the focused composer', async () => {
    await session.execute("history.pushState(null, '', '/chat'); dispatchEvent(new PopStateEvent('popstate'))");
    await waitForUrl(session, '/chat');
    const composer = await session.findElement('textarea');
    await session.click(composer);
    await session.sendKeys(composer, 'menu words');
    const edit = async (item) => {
      await clickButton(session, 'Edit');
      await click(session, menuItem(item));
      await sleep(200);
    };
    await edit('Select all');
    assert.deepEqual(
      await session.execute("const t = document.querySelector('textarea'); return [t.selectionStart, t.selectionEnd]"),
      [0, 'menu words'.length],
    );
    await edit('Cut');
    await waitFor('the cut to empty the composer', async () => (await composerValue(session)) === '');
    await edit('Undo');
    await waitFor('the undo to bring the words back', async () => (await composerValue(session)) === 'menu words');
    await edit('Select all');
    await edit('Cut');
    await waitFor('the second cut to empty the composer', async () => (await composerValue(session)) === '');
    await edit('Paste');
    await waitFor('the paste to bring the words back', async () => (await composerValue(session)) === 'menu words');
  });

  test('Help > About shows the About box over the window', async () => {
    const title = (await run('xdotool', ['getwindowname', window])).stdout.trim();
    const before = await windowsTitled(title);
    await clickButton(session, 'Help');
    await click(session, menuItem('About Vanto Desktop Command'));
    const box = await waitFor('the About box', async () => (await windowsTitled(title)).find((w) => !before.includes(w)));
    assert.match(await xprop(box, 'WM_TRANSIENT_FOR'), /window id # 0x/);
    await run('xdotool', ['windowactivate', '--sync', box, 'key', 'Return']);
    await waitFor('the About box to close', async () => !(await windowsTitled(title)).includes(box));
  });

  test("the agent item: an applicant's goes to the agent tab, an advisor's opens the advisor dashboard in the browser", async () => {
    await settings(session, "setAgentStatus(false, null, 'none')");
    await clickButton(session, 'Settings');
    await click(session, menuItem('Become an advisor'));
    await waitForUrl(session, '/settings?tab=agent');

    await settings(session, "setAgentStatus(false, null, 'approved')");
    const opened = openerLog();
    await clickButton(session, 'Settings');
    await click(session, menuItem('Advisor programme'));
    await waitFor('the browser to be handed an address', () => openerLog().length > opened.length);
    const url = new URL(openerLog().slice(opened.length).trim());
    assert.equal(url.pathname, '/Account/Logout');
    assert.equal(url.searchParams.get('ReturnUrl'), '/agent/dashboard');
    assert.equal(await where(session), '/settings?tab=agent');
    await settings(session, "setAgentStatus(false, null, 'none')");
  });

  test('File > Export on a new conversation asks where to save', async () => {
    await run('xdotool', ['key', '--clearmodifiers', 'ctrl+n']);
    await waitForUrl(session, '/chat');
    await clickButton(session, 'File');
    await click(session, menuItem('Export conversation…'));
    const dialog = await waitFor('the save dialog', async () => {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Save$']).catch(() => ({ stdout: '' }));
      return stdout.trim().split('\n')[0] || null;
    });
    const { stdout: name } = await run('xdotool', ['getwindowname', dialog]);
    assert.equal(name.trim(), 'Save');
    await run('xdotool', ['windowactivate', '--sync', dialog, 'key', 'Escape']);
    await waitFor('the dialog to close', async () => {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Save$']).catch(() => ({ stdout: '' }));
      return stdout.trim() === '';
    });
  });
});

describe('File > Exit', () => {
  test('closes the main window and ends the host', async () => {
    const session = await signedInOnChat();
    try {
      await clickButton(session, 'File');
      await click(session, menuItem('Exit'));
      await waitFor('the host to end', () => launchedHosts().length === 0, { timeoutMs: 15000 });
    } finally {
      await endApp(session).catch(() => {});
    }
  });
});

describe('the close button', () => {
  after(async () => {
    // The next file starts as a new user would.
    const session = await startApp();
    await forgetEverything(session);
    await endApp(session);
  });

  test('ends the host with exit code 0', async () => {
    // Signed in by the run's earlier sign-in; started as a user would, to see the exit code.
    const app = launchDirectly();
    const window = await windowOf(app.child.pid);
    await waitFor('a maximized window', () => isMaximized(window));
    const g = await geometry(window);
    // Wait for the frame, then press the right-most button of the title bar.
    await sleep(4000);
    await run('xdotool', ['mousemove', '--sync', String(g.X + g.WIDTH - 20), String(g.Y + 18), 'click', '1']);
    const timeout = new Promise((resolve) => setTimeout(resolve, 15000, 'timeout').unref());
    const result = await Promise.race([app.exited, timeout]);
    if (result === 'timeout') app.child.kill();
    assert.notEqual(result, 'timeout', 'host still running 15 s after the close button');
    assert.deepEqual({ code: result.code, signal: result.signal }, { code: 0, signal: null }, result.stderr);
  });
});
