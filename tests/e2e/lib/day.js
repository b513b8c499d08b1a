// What every page of the walk through a user's day must show: no stand-in
// texts, no raw dictionary keys or broken values, no script errors, no text
// cut by its box, nothing over the composer or the title bar; and a picture
// of it. Plus moving around: pages, language, theme and window size.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

import { launchedHosts, waitFor, windowOf, xprop } from './app.js';
import { screenshot } from './chat.js';
import { click, clickButton } from './ui.js';

const KEYS = JSON.parse(readFileSync(new URL('../../../ui/shared/i18n/keys.json', import.meta.url), 'utf8'));
const PLACEHOLDERS = ['not available in this build yet', 'Coming soon', 'Kommer snart', 'Lorem ipsum', 'TODO'];
const BROKEN = /\bundefined\b|\bNaN\b|\[object Object\]/;

export const goTo = (session, path) =>
  session.execute(`history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'))`, [path]);

const menuItem = (label) => `//*[@role="menu"]//button[@role="menuitem"][span[1][normalize-space()="${label}"]]`;

/** Opens `menu` of the window frame and picks `item`, as a user does. */
export async function fromMenu(session, menu, item) {
  await clickButton(session, menu);
  await click(session, menuItem(item));
}

/** Clicks the card titled `title` on a hub page (reports, logs). */
export const openCard = async (session, title) =>
  session.click(await session.findElementByXPath(`//main//button[.//span[normalize-space()="${title}"]]`));

export const where = (session) => session.execute('return location.pathname + location.search + location.hash');

export const setLook = (session, { language, theme }) =>
  session.execute(
    `const s = window.__TVK_BRIDGE__.settingsStore.getState();
     if (arguments[0]) s.setLanguage(arguments[0]);
     if (arguments[1] && s.theme !== arguments[1]) s.toggleTheme();`,
    [language, theme],
  );

const windowCall = (session, op, args = {}) =>
  session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__TVK_BRIDGE__.pluginCall('window', arguments[0], arguments[1]).then(() => done(null), (e) => done(String(e)));`,
    [op, args],
  );

/** 'full' (maximized, as the app starts) or 'small' (900x600). */
export async function windowSize(session, size) {
  const window = await windowOf(launchedHosts()[0]);
  const maximized = async () => /MAXIMIZED_HORZ/.test(await xprop(window, '_NET_WM_STATE'));
  if ((await maximized()) !== (size === 'full')) await windowCall(session, 'toggle_maximize');
  await waitFor(`a ${size} window`, async () => (await maximized()) === (size === 'full'));
  if (size === 'small') await windowCall(session, 'set_size', { width: 900, height: 600 });
  await waitFor(`the page laid out ${size}`, () =>
    session.execute('return arguments[0] ? innerWidth <= 900 : innerWidth > 1200', [size === 'small']),
  );
  await sleep(300);
}

/** Waits a while for the page's own requests to answer, so it is judged loaded. */
export const settle = (session) =>
  waitFor('the page to finish loading', () =>
    session.execute(`return !document.querySelector('[aria-busy="true"], .animate-spin') && !/Loading|Laster/.test(document.querySelector('main')?.innerText ?? '')`),
  ).catch(() => {});

/** Script errors, unhandled rejections and console errors the page recorded, taken once. */
export const takeErrors = (session) =>
  session.execute('const e = window.__TVK_ERRORS__ || []; return e.splice(0, e.length);');

// Runs in the page: what a user would see wrong on it.
const FINDINGS = `
  const keys = new Set(arguments[0]);
  const describe = (el) => el.tagName.toLowerCase() + (el.getAttribute('data-testid') ? '[' + el.getAttribute('data-testid') + ']' : '')
    + ' "' + el.textContent.trim().slice(0, 60) + '"';
  const shown = (el) => {
    if (!el.getClientRects().length) return false;
    const s = getComputedStyle(el);
    return s.visibility === 'visible' && Number(s.opacity) > 0;
  };
  // The part of the box not hidden by a clipping ancestor.
  const visibleRect = (el) => {
    let r = el.getBoundingClientRect();
    let box = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    for (let a = el.parentElement; a && a !== document.documentElement; a = a.parentElement) {
      const s = getComputedStyle(a);
      if (s.overflowX === 'visible' && s.overflowY === 'visible') continue;
      const c = a.getBoundingClientRect();
      box = { left: Math.max(box.left, c.left), top: Math.max(box.top, c.top), right: Math.min(box.right, c.right), bottom: Math.min(box.bottom, c.bottom) };
    }
    box.right = Math.min(box.right, innerWidth);
    box.bottom = Math.min(box.bottom, innerHeight);
    return box.right - box.left > 1 && box.bottom - box.top > 1 ? box : null;
  };
  const meets = (a, b) => a.left < b.right - 1 && b.left < a.right - 1 && a.top < b.bottom - 1 && b.top < a.bottom - 1;

  const rawKeys = [];
  const cut = [];
  const covering = [];
  const titleBar = document.querySelector('[data-testid="title-drag-region"]')?.closest('header');
  const composerInput = document.querySelector('textarea');
  const composer = composerInput && (composerInput.closest('.border-t') || composerInput);
  const fixed = [titleBar, composer].filter((el) => el && shown(el)).map((el) => [el, el.getBoundingClientRect()]);

  for (const el of document.body.querySelectorAll('*')) {
    const own = [...el.childNodes].filter((n) => n.nodeType === 3).map((n) => n.textContent).join('').trim();
    if (!own || !shown(el) || el.closest('script, style, textarea, .katex, [aria-hidden="true"]')) continue;
    if (keys.has(own)) rawKeys.push(describe(el));
    const s = getComputedStyle(el);
    const visible = visibleRect(el);
    if (!visible) continue;
    // Screen-reader-only text sits in a 1px box on purpose.
    const r = el.getBoundingClientRect();
    if (r.width <= 1 || r.height <= 1) continue;
    if (s.display !== 'inline' && el.clientWidth > 0) {
      const overX = el.scrollWidth > el.clientWidth + 1 && s.textOverflow !== 'ellipsis';
      const overY = el.scrollHeight > el.clientHeight + 1 && (s.webkitLineClamp === 'none' || !s.webkitLineClamp);
      const scrolls = /auto|scroll/.test(s.overflowX + s.overflowY);
      if ((overX || overY) && !scrolls) cut.push(describe(el) + ' ' + el.scrollWidth + 'x' + el.scrollHeight + ' in ' + el.clientWidth + 'x' + el.clientHeight);
    }
    // A passing notice (the welcome-back greeting) floats over the page for
    // a few seconds by design and can be dismissed.
    // A modal dialog (the help drawer runs full height) covers the window on purpose while it is open.
    const notice = el.closest('[role="status"][aria-live]');
    for (const [bar, rect] of fixed) {
      if ((notice && getComputedStyle(notice).position === 'fixed') || el.closest('[aria-modal="true"]')) break;
      if (!bar.contains(el) && !el.contains(bar) && meets(visible, rect)) {
        // Drawn under the bar, not over it, is fine: what shows at that point is the element itself.
        const x = (Math.max(visible.left, rect.left) + Math.min(visible.right, rect.right)) / 2;
        const y = (Math.max(visible.top, rect.top) + Math.min(visible.bottom, rect.bottom)) / 2;
        const top = document.elementFromPoint(x, y);
        if (top && (el.contains(top) || top.contains(el))) covering.push(describe(el) + ' over ' + (bar === titleBar ? 'the title bar' : 'the composer'));
      }
    }
  }
  return { text: document.body.innerText, rawKeys, cut, covering };
`;

/**
 * Checks the page as it shows now and saves its picture as `name`.
 * `allow` relaxes a check for this page: { cut: [substring of a finding, ...] }.
 */
export async function checkPage(session, name, { allow = {} } = {}) {
  await sleep(400);
  const found = await session.execute(FINDINGS, [KEYS]);
  await screenshot(`day-${name}`);
  const errors = await takeErrors(session);
  const placeholders = PLACEHOLDERS.filter((p) => found.text.includes(p));
  const broken = found.text.split('\n').filter((line) => BROKEN.test(line));
  const keep = (list, allowed = []) => list.filter((f) => !allowed.some((a) => f.includes(a)));
  const problems = {
    placeholders,
    broken,
    rawKeys: found.rawKeys,
    errors: keep(errors, allow.errors),
    cut: keep(found.cut, allow.cut),
    covering: keep(found.covering, allow.covering),
  };
  for (const [what, list] of Object.entries(problems)) if (!list.length) delete problems[what];
  assert.deepEqual(problems, {}, `${name}: ${JSON.stringify(problems, null, 1)}`);
}

/** `checkPage` in English and in Norwegian, leaving the page in English. */
export async function checkBothLanguages(session, name, options) {
  for (const language of ['en', 'nb']) {
    await setLook(session, { language });
    await checkPage(session, `${name}-${language}`, options);
  }
  await setLook(session, { language: 'en' });
}
