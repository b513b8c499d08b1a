// Help in the real app: F1 opens the page's help drawer and gives the focus
// back when it closes; the drawer follows the language; the help centre
// scrolls to its shortcut panel; a demo prompt lands in the composer unsent.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { endApp, forgetEverything, run, waitFor } from './lib/app.js';
import { screenshot, signedInOnChat } from './lib/chat.js';
import { buttonNamed, click, waitForPath } from './lib/ui.js';

const goTo = (session, path) =>
  session.execute(`history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'))`, [path]);
const setLanguage = (session, language) =>
  session.execute('window.__TVK_BRIDGE__.settingsStore.getState().setLanguage(arguments[0])', [language]);
const drawerTitle = (session) =>
  session.execute("const d = document.querySelector('[role=dialog][aria-modal=true] h2'); return d ? d.textContent : null;");
const focusedLabel = (session) =>
  session.execute("const a = document.activeElement; return a ? (a.getAttribute('aria-label') || a.textContent) : null;");

describe('the help drawer', () => {
  let session;
  before(async () => {
    session = await signedInOnChat();
  });
  after(async () => {
    if (!session) return;
    await setLanguage(session, 'en');
    await forgetEverything(session);
    await endApp(session);
  });

  test('F1 on the lab opens its help; Escape closes it with the focus back where it was', async () => {
    await goTo(session, '/lab');
    await waitForPath(session, '/lab');
    // The focus sits on a sidebar entry, as after a click on it.
    await session.execute(`document.querySelector('nav a[href="/lab"]').focus()`);
    await run('xdotool', ['key', '--clearmodifiers', 'F1']);
    await waitFor('the lab help', async () => (await drawerTitle(session)) === 'Vanto Lab');
    assert.equal(await focusedLabel(session), 'Close help');
    await screenshot('help-drawer-lab-en');
    await run('xdotool', ['key', '--clearmodifiers', 'Escape']);
    await waitFor('the drawer to close', async () => (await drawerTitle(session)) === null);
    assert.equal(await session.execute('return document.activeElement.getAttribute("href")'), '/lab');
  });

  test('in Norwegian on the analytics page the related link reads "Totalrapport" and leads there', async () => {
    await setLanguage(session, 'nb');
    await goTo(session, '/analytics');
    await waitForPath(session, '/analytics');
    await run('xdotool', ['key', '--clearmodifiers', 'F1']);
    await waitFor('the analytics help', async () => (await drawerTitle(session)) === 'Token Analytics');
    await sleep(300);
    await screenshot('help-drawer-analytics-nb');
    await click(session, buttonNamed('Totalrapport', '//*[@role="dialog"]'));
    await waitForPath(session, '/reports/total');
    assert.equal(await drawerTitle(session), null);
  });

  test('"/help#shortcuts" scrolls the shortcut panel into view', async () => {
    // The panel is the page's last section, so it comes into view rather than to the very top.
    await setLanguage(session, 'en');
    await goTo(session, '/dashboard');
    await goTo(session, '/help#shortcuts');
    await waitFor('the panel at the top of the view', () =>
      session.execute(`const p = document.getElementById('shortcuts'); if (!p) return false;
        const r = p.getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight && p.closest('.overflow-auto').scrollTop > 0;`),
    );
  });

  test('"Use" on a long demo prompt opens the chat with it in the composer, not sent', async () => {
    const sent = await session.execute('return window.__TVK_BRIDGE__.chatStore?.getState?.().messages?.length ?? null');
    await goTo(session, '/help/demo');
    await click(session, '//button[normalize-space()="Long"]');
    await click(session, '//article[@data-testid="demo-m09"]//button[starts-with(@aria-label, "Use")]');
    await waitForPath(session, '/chat');
    const composer = await waitFor('the prompt in the composer', async () => {
      const v = await session.execute("const t = document.querySelector('textarea'); return t ? t.value : '';");
      return v.length > 1000 && v;
    });
    assert.match(composer, /\n/);
    await sleep(500);
    assert.equal(await session.execute("return document.querySelector('textarea').value.length"), composer.length);
    if (sent !== null) assert.equal(await session.execute('return window.__TVK_BRIDGE__.chatStore.getState().messages.length'), sent);
  });

  test('screenshots of the help centre and the demo prompts', async () => {
    for (const language of ['en', 'nb']) {
      for (const theme of ['dark', 'light']) {
        await session.execute(
          `const s = window.__TVK_BRIDGE__.settingsStore.getState(); if (s.theme !== arguments[0]) s.toggleTheme(); s.setLanguage(arguments[1]);`,
          [theme, language],
        );
        for (const [path, name] of [['/help', 'help'], ['/help/demo', 'demo']]) {
          await goTo(session, path);
          await sleep(600);
          await screenshot(`help-${name}-${language}-${theme}`);
        }
      }
    }
    await session.execute("const s = window.__TVK_BRIDGE__.settingsStore.getState(); if (s.theme !== 'dark') s.toggleTheme(); s.setLanguage('en');");
  });
});
