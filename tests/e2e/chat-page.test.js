// The chat page of a signed-in user in the real app: a conversation renamed,
// exported and deleted from its menu, files dropped in from another X
// window, a model chosen for the next send, and the page looked at in both
// themes, both languages and two window sizes.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { endApp, forgetEverything, launchedHosts, run, waitFor, windowOf } from './lib/app.js';
import { openConversationMenu, pickModel, queuePlans, screenshot, signedInOnChat, streamedRequests, typeAndSend, waitIdle } from './lib/chat.js';
import { click } from './lib/ui.js';

const NEW_CHAT = '//nav[@aria-label="Conversations"]//button[contains(., "New chat")]';
const ENTER = '\uE007';
const ESCAPE = '\uE00C';
// The input opens with its title selected; clearing it key by key does not lean on that.
const CLEAR = '\uE003'.repeat(40);
// The composer's file chips: each has a button to remove it.
const ATTACHED = `return [...document.querySelectorAll('li > button[aria-label^="Delete "]')].map((b) => b.parentElement.firstChild.textContent)`;
const scratch = join(process.env.TVK_E2E_SCRATCH ?? '/tmp', 'chat-page');
const chat = (js, args = []) => session.execute(`return window.__TVK_BRIDGE__.chatStore.getState()${js}`, args);
const settings = (js, args = []) => session.execute(`window.__TVK_BRIDGE__.settingsStore.getState()${js}`, args);
const activeTitle = () => chat('.conversations.find((c) => c.id === window.__TVK_BRIDGE__.chatStore.getState().activeConversationId)?.title');
const storedTitle = (id) =>
  session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__TVK_BRIDGE__.getDb()
       .then((db) => db.select('SELECT title FROM conversations WHERE id = $1', [arguments[0]]))
       .then((rows) => done(rows[0]?.title ?? null), (e) => done(String(e)));`,
    [id],
  );

let session;
let window;

async function geometry() {
  const { stdout } = await run('xdotool', ['getwindowgeometry', '--shell', window]);
  return Object.fromEntries(stdout.trim().split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
}

/** The middle of the first element matching `css`, on the X screen. */
async function screenPoint(css) {
  const rect = await session.execute(
    `const r = document.querySelector(arguments[0]).getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`,
    [css],
  );
  const g = await geometry();
  return { x: Math.round(g.X + rect.x), y: Math.round(g.Y + rect.y) };
}

const openRowMenu = (item) => openConversationMenu(session, item);

async function renameTo(keys, finish) {
  await openRowMenu('Rename');
  const input = await session.findElement('[data-testid="rename-input"]');
  await session.sendKeys(input, CLEAR + keys);
  await finish(input);
  await waitFor('the row back', () => session.execute(`return !document.querySelector('[data-testid="rename-input"]')`));
}

describe('the chat page', () => {
  before(async () => {
    mkdirSync(scratch, { recursive: true });
    session = await signedInOnChat();
    window = await windowOf(launchedHosts()[0]);
    await pickModel(session, 'Vanto Auto');
  });
  after(async () => {
    if (!session) return;
    await forgetEverything(session);
    await endApp(session);
  });

  test('renaming a conversation: Enter and leaving save, Escape and blanks keep the title', async () => {
    await click(session, NEW_CHAT);
    await typeAndSend(session, 'Plan the third quarter');
    await waitIdle(session);
    const id = await chat('.activeConversationId');
    const steps = [
      ['Enter saves the trimmed text', '  Q3 draft  ', (i) => session.sendKeys(i, ENTER), 'Q3 draft'],
      ['leaving the input saves', 'Budget draft', async () => session.click(await session.findElement('textarea')), 'Budget draft'],
      ['Escape cancels', 'Not this', (i) => session.sendKeys(i, ESCAPE), 'Budget draft'],
      ['blanks keep the title', '   ', (i) => session.sendKeys(i, ENTER), 'Budget draft'],
      ['a title with a colon and a slash', 'Q3: plan/budget', (i) => session.sendKeys(i, ENTER), 'Q3: plan/budget'],
    ];
    for (const [what, keys, finish, title] of steps) {
      await renameTo(keys, finish);
      await waitFor(`${what}: the title ${title} stored`, async () => (await storedTitle(id)) === title);
      assert.equal(await activeTitle(), title, what);
      const shown = await session.execute(`return document.querySelector('[aria-current="true"]').textContent`);
      assert.equal(shown, title, what);
    }
  });

  test('export writes the conversation through the save dialog; a cancelled dialog writes nothing', async () => {
    const folder = join(scratch, 'export');
    mkdirSync(folder, { recursive: true });
    const saveDialog = () =>
      waitFor('the save dialog', async () => {
        const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Save']).catch(() => ({ stdout: '' }));
        return stdout.trim().split('\n')[0] || null;
      });
    const dialogGone = () =>
      waitFor('the dialog to close', async () => {
        const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Save']).catch(() => ({ stdout: '' }));
        return stdout.trim() === '';
      });

    await openRowMenu('Export');
    let dialog = await saveDialog();
    await run('xdotool', ['windowactivate', '--sync', dialog, 'key', 'Escape']);
    await dialogGone();
    await sleep(500);
    assert.equal(existsSync(join(folder, 'Q3-plan-budget.json')), false);

    await openRowMenu('Export');
    dialog = await saveDialog();
    // The name field holds the offered name; the folder goes in front of it.
    await run('xdotool', ['windowactivate', '--sync', dialog, 'key', 'Home']);
    await run('xdotool', ['type', '--delay', '20', `${folder}/`]);
    await run('xdotool', ['key', 'Return']);
    await dialogGone();
    const file = join(folder, 'Q3-plan-budget.json');
    await waitFor('the exported file', () => existsSync(file));
    const text = readFileSync(file, 'utf8');
    const written = JSON.parse(text);
    assert.deepEqual(Object.keys(written), ['conversation', 'messages', 'exportedAt']);
    assert.equal(written.conversation.title, 'Q3: plan/budget');
    assert.deepEqual(written.messages.map((m) => m.role), ['user', 'assistant']);
    assert.equal(written.messages[0].content, 'Plan the third quarter');
    assert.match(text, /^\{\n {2}"conversation": \{\n {4}"id"/);
    assert.ok(Math.abs(Date.parse(written.exportedAt) - Date.now()) < 120000);
  });

  test('delete removes the conversation at once', async () => {
    const id = await chat('.activeConversationId');
    await openRowMenu('Delete');
    await waitFor('the conversation gone', async () => (await chat('.conversations.some((c) => c.id === arguments[0])', [id])) === false);
    await waitFor('the stored row gone', async () => (await storedTitle(id)) === null);
  });

  // Drags `files` from a small window of another X client onto the centre of `css`; `over` runs before the release.
  async function dragFiles(binary, files, css, over = async () => {}) {
    const drag = spawn(binary, files, { detached: true, stdio: ['ignore', 'pipe', 'inherit'] });
    const ended = new Promise((resolve) => drag.on('exit', resolve));
    try {
      await new Promise((resolve, reject) => {
        drag.stdout.on('data', (d) => String(d).includes('ready') && resolve());
        drag.on('exit', () => reject(new Error('the drag source ended early')));
      });
      const { stdout } = await run('xdotool', ['search', '--sync', '--onlyvisible', '--name', '^tvk-drag-source$']);
      const sourceWindow = stdout.trim().split('\n')[0];
      await run('xdotool', ['windowmove', '--sync', sourceWindow, '0', '0']);
      await sleep(300);
      const { stdout: sg } = await run('xdotool', ['getwindowgeometry', '--shell', sourceWindow]);
      const s = Object.fromEntries(sg.trim().split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
      const from = { x: s.X + Math.round(s.WIDTH / 2), y: s.Y + Math.round(s.HEIGHT / 2) };
      const to = await screenPoint(css);
      await run('xdotool', ['mousemove', '--sync', String(from.x), String(from.y), 'mousedown', '1']);
      for (let step = 1; step <= 20; step++) {
        const x = Math.round(from.x + ((to.x - from.x) * step) / 20);
        const y = Math.round(from.y + ((to.y - from.y) * step) / 20);
        await run('xdotool', ['mousemove', '--sync', String(x), String(y)]);
        await sleep(40);
      }
      await over();
      await run('xdotool', ['mouseup', '1']);
      await ended;
    } finally {
      if (drag.exitCode === null) process.kill(-drag.pid, 'SIGTERM');
      await ended;
    }
  }

  test('files dragged in from another window: the readable ones are attached in order, each once; on the sidebar nothing', async () => {
    await click(session, NEW_CHAT);
    const folder = join(scratch, 'drop');
    mkdirSync(folder, { recursive: true });
    const files = [join(folder, 'alpha.txt'), join(folder, 'huge.log'), folder, join(folder, 'gamma.md')];
    writeFileSync(files[0], 'first file\n');
    writeFileSync(files[1], Buffer.alloc(11 * 1024 * 1024, 'x'));
    writeFileSync(files[3], '# third\n');
    const binary = join(scratch, 'drag-source');
    const source = join(dirname(fileURLToPath(import.meta.url)), 'lib', 'drag-source.c');
    const { stdout: flags } = await run('pkg-config', ['--cflags', '--libs', 'gtk+-3.0']);
    await run('cc', ['-o', binary, source, ...flags.trim().split(/\s+/)]);
    chmodSync(binary, 0o755);
    const page = await session.execute('return location.href');

    // Outside the drop zone: nothing attached, and the page stays.
    await dragFiles(binary, files, 'nav[aria-label="Conversations"]');
    await sleep(1000);
    assert.deepEqual(await session.execute(ATTACHED), []);
    assert.equal(await session.execute('return location.href'), page);

    await dragFiles(binary, files, '[data-testid="chat-column"]', () =>
      waitFor('the drop overlay', () => session.execute(`return !!document.querySelector('[data-testid="drop-overlay"]')`), { timeoutMs: 5000 }),
    );
    await waitFor('the drop overlay gone', () => session.execute(`return !document.querySelector('[data-testid="drop-overlay"]')`));
    await waitFor('the readable files attached', async () => (await session.execute(ATTACHED)).length >= 2);
    // Nothing more arrives later: each file once, the unreadable one and the folder left out.
    await sleep(1000);
    assert.deepEqual(await session.execute(ATTACHED), ['alpha.txt', 'gamma.md']);
    assert.equal(await session.execute('return location.href'), page);
  });

  test('the model chosen in the selector is the one the next send uses', async () => {
    await pickModel(session, 'GPT-4o mini');
    await waitFor('the selector to show it', () =>
      session.execute(`return document.querySelector('[data-testid="model-selector"]').textContent.includes('GPT-4o mini')`),
    );
    await session.execute(`document.querySelectorAll('li > button[aria-label^="Delete "]').forEach((b) => b.click())`);
    await typeAndSend(session, 'Which model answers?');
    await waitIdle(session);
    assert.equal((await streamedRequests()).at(-1).json.model, 'gpt-4o-mini');
  });

  test('nothing on the page moves while an answer streams', async () => {
    const PARTS = ['[data-testid="model-selector"]', '[data-testid="savings-strip"]', '[data-testid="environment-strip"]', 'textarea', '[data-testid="budget-slider"]', 'nav[aria-label="Conversations"]'];
    const rects = () =>
      session.execute(
        `return arguments[0].map((css) => { const r = document.querySelector(css).getBoundingClientRect(); return [css, Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)].join(' '); })`,
        [PARTS],
      );
    await pickModel(session, 'Vanto Auto');
    const before = await rects();
    await queuePlans({ pieces: Array.from({ length: 12 }, (_, i) => ({ text: `Line ${i} of a long answer.\n\n`, delayMs: 250 })) });
    await typeAndSend(session, 'Stream a long answer');
    for (let i = 0; i < 6; i++) {
      await sleep(400);
      assert.deepEqual(await rects(), before, `while streaming, sample ${i}`);
    }
    await screenshot('chat-page-streaming');
    await waitIdle(session);
    assert.deepEqual(await rects(), before);
  });

  test('screenshots: long conversation, low balance and empty history, in both themes, languages and sizes', async () => {
    const look = (theme, language) =>
      session.execute(
        `const s = window.__TVK_BRIDGE__.settingsStore.getState();
         if (s.theme !== arguments[0]) s.toggleTheme();
         s.setLanguage(arguments[1]);`,
        [theme, language],
      );
    const states = {
      long: `const c = window.__TVK_BRIDGE__.chatStore;
             const id = c.getState().activeConversationId;
             const long = 'A longer paragraph about the quarterly budget, the travel plan and the people who own each task. '.repeat(4);
             c.setState({ messages: Array.from({ length: 60 }, (_, i) => ({ id: 'shot-' + i, convId: id, role: i % 2 ? 'assistant' : 'user', content: i % 2 ? long : 'Question ' + i, ts: new Date(Date.now() - (60 - i) * 60000).toISOString(), tokensSaved: i % 2 ? 120 : 0, customerCharge: i % 2 ? 0.001 : 0, listpriceUsd: i % 2 ? 0.003 : 0 })),
                          memoryPoints: Array.from({ length: 12 }, (_, i) => ({ turn: i + 1, memory: 2000 + i * 350 + (i % 3) * 400 })) });
             window.__TVK_BRIDGE__.settingsStore.getState().setCreditBalance(25);`,
      lowBalance: `window.__TVK_BRIDGE__.settingsStore.getState().setCreditBalance(0.8);`,
      empty: `window.__TVK_BRIDGE__.chatStore.setState({ conversations: [], activeConversationId: null, messages: [], memoryPoints: [] });`,
    };
    const windowCall = (op, args = {}) =>
      session.executeAsync(
        `const done = arguments[arguments.length - 1];
         window.__TVK_BRIDGE__.pluginCall('window', arguments[0], arguments[1]).then(done, (e) => done(String(e)));`,
        [op, args],
      );
    const maximize = async (want) => {
      if ((await windowCall('is_maximized')) !== want) await windowCall('toggle_maximize');
      await waitFor('the window size', async () => (await windowCall('is_maximized')) === want);
    };
    for (const [state, script] of Object.entries(states)) {
      await session.execute(script);
      for (const size of ['full', '900x600']) {
        await maximize(size === 'full');
        if (size !== 'full') await windowCall('set_size', { width: 900, height: 600 });
        await sleep(600);
        for (const theme of ['dark', 'light']) {
          for (const language of ['en', 'nb']) {
            await look(theme, language);
            await sleep(300);
            await screenshot(`chat-page-${state}-${size}-${theme}-${language}`);
          }
        }
      }
    }
    await look('dark', 'en');
  });
});
