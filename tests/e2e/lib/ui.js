// Driving the page as a user: find what shows, click it, read what it says;
// and the places a user's session leaves behind (keyring, database).
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { run, waitFor } from './app.js';

const scratch = process.env.TVK_E2E_SCRATCH;

// XPath text literal for any text (quotes of both kinds allowed).
function literal(text) {
  if (!text.includes('"')) return `"${text}"`;
  if (!text.includes("'")) return `'${text}'`;
  return `concat(${text.split('"').map((p) => `"${p}"`).join(`, '"', `)})`;
}

export const buttonNamed = (label, within = '') =>
  `${within}//button[normalize-space()=${literal(label)} or @aria-label=${literal(label)}]`;

// Waits for the element to show and be enabled, then clicks it as the user would.
export async function click(session, xpath, { timeoutMs = 20000 } = {}) {
  const id = await waitFor(
    `${xpath} to be clickable`,
    async () => {
      const ready = await session.execute(
        `const el = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
         return !!el && !el.disabled && el.getClientRects().length > 0;`,
        [xpath],
      );
      return ready && session.findElementByXPath(xpath);
    },
    { timeoutMs },
  );
  await session.click(id);
}

export const clickButton = (session, label, options) => click(session, buttonNamed(label), options);

export const pagePath = (session) => session.execute('return location.pathname');
export const pageText = (session) => session.execute('return document.body.innerText');

export function waitForPath(session, path, options) {
  return waitFor(`the page to show ${path}`, async () => (await pagePath(session)) === path, options);
}

export function waitForText(session, text, options) {
  return waitFor(`the page to show "${text}"`, async () => (await pageText(session)).includes(text), options);
}

// The text of the page's alert, once one shows.
export function alertText(session, options) {
  return waitFor(
    'an alert on the page',
    () => session.execute("const el = document.querySelector('[role=alert]'); return el ? el.textContent : null;"),
    options,
  );
}

// A credential as the desktop's keyring holds it; the empty text when absent.
export async function keyringValue(key) {
  try {
    const { stdout } = await run('secret-tool', ['lookup', 'user', key]);
    return stdout;
  } catch {
    return '';
  }
}

export const TOKEN_KEYS = ['AUTH_TOKEN', 'REFRESH_TOKEN', 'ID_TOKEN'];

export async function settingOf(session, key) {
  return session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__TVK_BRIDGE__.getDb()
       .then((db) => db.select('SELECT value FROM settings WHERE key = $1', [arguments[0]]))
       .then((rows) => done(rows[0] ? rows[0].value : null), (e) => done('error: ' + e));`,
    [key],
  );
}

// What the scripted browser does besides signing in, for the next sign-ins.
export function browserArgs(args) {
  const file = join(scratch, 'browser-args');
  if (args.length) writeFileSync(file, args.map((a) => `${a}\n`).join(''));
  else rmSync(file, { force: true });
}

// Saves a picture of the X screen when TVK_E2E_SHOTS names a folder. (The
// driver's own screenshot command does not answer for this host.)
export async function screenshot(name) {
  const dir = process.env.TVK_E2E_SHOTS;
  if (!dir) return;
  mkdirSync(dir, { recursive: true });
  // The web view paints a little after the page has changed.
  await sleep(500);
  await run('import', ['-window', 'root', join(dir, `${name}.png`)]);
}

/** Answers the next native save dialog with `path`. */
export async function saveAs(path) {
  const dialog = await saveDialog();
  await run('xdotool', ['windowactivate', '--sync', dialog, 'key', '--clearmodifiers', 'ctrl+a']);
  await run('xdotool', ['type', '--delay', '5', path]);
  await run('xdotool', ['key', 'Return']);
  await dialogGone();
}

const visibleSave = async () => {
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Save$']).catch(() => ({ stdout: '' }));
  return stdout.trim().split('\n').filter(Boolean);
};
export const saveDialog = () => waitFor('the save dialog', async () => (await visibleSave())[0] ?? null);
export const dialogGone = () => waitFor('the save dialog to close', async () => (await visibleSave()).length === 0);
