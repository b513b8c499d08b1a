// A signed-in user on the chat page: sign in, pick a model, type and send,
// and read back what the page shows and stores.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before } from 'node:test';

import { setTimeout as sleep } from 'node:timers/promises';

import { endApp, forgetEverything, launchedHosts, run, startApp, waitFor, windowOf } from './app.js';
import { standin } from './standin.js';

export const PRODUCT_KEY = 'tvk_e2e_product_key_0123456789';
export const COMPOSER = 'textarea';
const ENTER = '\uE007';

/**
 * Starts the app (through `start`, WebDriver's by default), signs in through
 * the browser flow and lands on /chat with the catalogue loaded.
 */
export async function signedInOnChat({ start = startApp } = {}) {
  await standin.reset();
  await standin.control('POST', '/signin', { vantoKey: PRODUCT_KEY });
  const session = await start();
  await session.setTimeouts({ script: 60000 });
  const signedIn = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const b = window.__TVK_BRIDGE__;
     (async () => {
       await b.login();
       await b.syncUserIdFromIdToken();
       b.settingsStore.getState().setWelcomeCompleted(true);
     })().then(() => done(true), (e) => done(String(e)));`,
  );
  if (signedIn !== true) throw new Error(`sign-in failed: ${signedIn}`);
  // A fresh start restores the signed-in state as after any restart.
  await session.execute('location.assign("/chat")');
  await waitFor('the chat page with its models', () =>
    session.execute(
      `const s = document.querySelector('[data-testid="model-selector"]');
       return location.pathname === '/chat' && !!document.querySelector('textarea') && s && !s.disabled
         && window.__TVK_BRIDGE__.settingsStore.getState().vantoApiKey !== '';`,
    ),
  );
  return session;
}

/**
 * Hooks for a describe block: before its tests, a signed-in user on the chat
 * page with `model` picked, handed to `use`; after them, what the tests
 * stored is forgotten and the app ends.
 */
export function onChatPage(model, use) {
  let session;
  before(async () => {
    session = await signedInOnChat();
    await pickModel(session, model);
    use(session);
  });
  after(async () => {
    if (!session) return;
    await forgetEverything(session);
    await endApp(session);
  });
}

export async function pickModel(session, name) {
  await session.click(await session.findElement('[data-testid="model-selector"]'));
  const option = await waitFor(`the model option ${name}`, () =>
    session.execute(
      `const o = [...document.querySelectorAll('[role="option"]')].find((e) => e.textContent.includes(arguments[0]));
       if (!o) return null;
       o.setAttribute('data-e2e-pick', '1');
       return true;`,
      [name],
    ),
  );
  if (option) await session.click(await session.findElement('[data-e2e-pick="1"]'));
}

const messageCount = (session) => session.execute('return window.__TVK_BRIDGE__.chatStore.getState().messages.length');

/**
 * Types the prompt into the composer and presses Enter, as a user does, and
 * waits until the send has added its question and the answer's row.
 */
export async function typeAndSend(session, prompt) {
  await waitFor('the composer to be usable', () => session.execute(`return !document.querySelector('textarea').disabled`));
  const before = await messageCount(session);
  const composer = await session.findElement(COMPOSER);
  await session.click(composer);
  await session.sendKeys(composer, prompt);
  await session.sendKeys(composer, ENTER);
  await waitFor('the question and the answer row', async () => (await messageCount(session)) >= before + 2);
}

export const isLoading = (session) => session.execute('return window.__TVK_BRIDGE__.chatStore.getState().isLoading');

export async function waitIdle(session, timeoutMs = 30000) {
  await waitFor('the answer to finish', async () => !(await isLoading(session)), { timeoutMs, everyMs: 100 });
}

/** The chat store's messages of the active conversation. */
export const shownMessages = (session) =>
  session.execute('return window.__TVK_BRIDGE__.chatStore.getState().messages');

/** Stored rows of the messages table, oldest first. */
export const storedMessages = (session) =>
  session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__TVK_BRIDGE__.getDb()
       .then((db) => db.select('SELECT * FROM messages ORDER BY ts, rowid'))
       .then(done, (e) => done(String(e)));`,
  );

/** The text of the last bubble on screen. */
export const lastBubbleText = (session) =>
  session.execute(
    `const rows = [...document.querySelectorAll('[data-role]')];
     return rows.length ? rows[rows.length - 1].textContent : '';`,
  );

/** Streamed chat requests the stand-in received, with their headers as a lower-case map. */
export async function streamedRequests() {
  const reply = await standin.requests();
  const requests = Array.isArray(reply) ? reply : reply.requests;
  return requests
    .filter((r) => r.path.endsWith('/v1/chat/completions') && r.method === 'POST')
    .map((r) => ({ ...r, json: JSON.parse(r.body), head: Object.fromEntries(r.headers.map(([k, v]) => [k.toLowerCase(), v])) }));
}

export const streamingView = () => standin.control('GET', '/streaming');
export const queuePlans = (plans) => standin.control('POST', '/streaming/plans', plans);
export const setStreaming = (settings) => standin.control('POST', '/streaming', settings);

/**
 * Saves a screenshot of the X screen where the run keeps its logs (or in
 * TVK_E2E_SHOTS) and returns its path. The screen, not WebDriver's snapshot:
 * that one waits for a new frame and hangs while the page is idle.
 */
export async function screenshot(name) {
  const dir = process.env.TVK_E2E_SHOTS || join(process.env.TVK_E2E_SCRATCH ?? '/tmp', 'logs', 'shots');
  mkdirSync(dir, { recursive: true });
  const path = join(dir, `${name}.png`);
  await run('import', ['-window', 'root', `png:${path}`], { timeout: 20000 });
  return path;
}

/** Right-clicks the active conversation of the sidebar as a user does and picks `item` from its menu. */
export async function openConversationMenu(session, item) {
  const window = await windowOf(launchedHosts()[0]);
  const { stdout } = await run('xdotool', ['getwindowgeometry', '--shell', window]);
  const g = Object.fromEntries(stdout.trim().split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
  const rect = await session.execute(
    `const r = document.querySelector('[aria-current="true"]').getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`,
  );
  // Without --sync: it waits for a move that never comes when the pointer is already there.
  await run('xdotool', ['mousemove', String(Math.round(g.X + rect.x)), String(Math.round(g.Y + rect.y))]);
  await sleep(150);
  await run('xdotool', ['click', '3']);
  await waitFor('the conversation menu', () => session.execute(`return !!document.querySelector('[role="menu"]')`));
  await session.click(await session.findElementByXPath(`//*[@role="menuitem"][normalize-space()="${item}"]`));
}
