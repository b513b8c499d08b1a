// The page's frame in the real app: first route, language, theme tokens, connectivity banner.
import assert from 'node:assert/strict';
import { rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';

import { binary, endApp, startApp, waitFor } from './lib/app.js';
import { standin } from './lib/standin.js';

const heading = (session) => session.execute("return document.querySelector('h1')?.textContent");
const focusPage = (session) => session.execute("window.dispatchEvent(new Event('focus'))");
const bannerText = (session) => session.execute("return document.querySelector('[role=status]')?.textContent ?? ''");

describe('frame with nothing stored', () => {
  let session;
  before(async () => {
    await standin.reset();
    session = await startApp();
  });
  after(async () => {
    await standin.reset();
    if (session) await endApp(session);
  });

  test('lands on /onboarding in English under the dark theme', async () => {
    await waitFor('onboarding', async () => (await heading(session)) === 'Welcome to Vanto Desktop Command');
    const page = await session.execute(
      'return { path: location.pathname, lang: document.documentElement.lang, dark: document.documentElement.classList.contains("dark") }',
    );
    assert.deepEqual(page, { path: '/onboarding', lang: 'en', dark: true });
  });

  test('a language change switches the visible texts and <html lang> without a reload', async () => {
    await session.execute("window.__noReload = true; window.__TVK_BRIDGE__.settingsStore.getState().setLanguage('nb')");
    await waitFor('Norwegian heading', async () => /^Velkommen/.test(await heading(session)));
    assert.deepEqual(await session.execute('return [document.documentElement.lang, window.__noReload]'), ['no', true]);
    await session.execute("window.__TVK_BRIDGE__.settingsStore.getState().setLanguage('en')");
    await waitFor('English heading', async () => (await heading(session)) === 'Welcome to Vanto Desktop Command');
    assert.equal(await session.execute('return document.documentElement.lang'), 'en');
  });

  test('the light theme drops the dark class', async () => {
    await session.execute('window.__TVK_BRIDGE__.settingsStore.getState().toggleTheme()');
    assert.equal(await session.execute('return document.documentElement.classList.contains("dark")'), false);
    await session.execute('window.__TVK_BRIDGE__.settingsStore.getState().toggleTheme()');
  });

  test('the offline banner appears when the probe fails and the reconnected notice when it recovers', async () => {
    await standin.script({ path: '/api/health', status: 503, body: '' });
    await focusPage(session);
    await waitFor('the offline banner', async () => (await bannerText(session)).includes('You are offline'));
    await standin.reset();
    await focusPage(session);
    await waitFor('the reconnected notice', async () => (await bannerText(session)).includes('Back online'));
    await waitFor('the notice to go', async () => (await bannerText(session)) === '', { timeoutMs: 8000 });
  });
});

describe('frame with remote design tokens and an installer language', () => {
  const localeFile = join(dirname(binary), 'install-locale.cfg');
  let session;
  before(async () => {
    await standin.reset();
    await standin.script({
      path: '/api/design-tokens?app=tvk',
      headers: [['Content-Type', 'application/json'], ['ETag', '"t1"']],
      body: JSON.stringify({ tokens: { 'vanto-accent': '#ff0000', 'Vanto-danger': '#00ff00', accent: '#0000ff' } }),
    });
    writeFileSync(localeFile, 'nb\n');
    session = await startApp();
  });
  afterEach(() => rmSync(localeFile, { force: true }));
  after(async () => {
    rmSync(localeFile, { force: true });
    await standin.reset();
    if (session) await endApp(session);
  });

  test('tokens recolour the accent; names outside the pattern are ignored', async () => {
    const read = () =>
      session.execute(`const s = getComputedStyle(document.documentElement);
        return [s.getPropertyValue('--color-vanto-accent').trim(), s.getPropertyValue('--color-vanto-danger').trim()]`);
    await waitFor('the red accent', async () => (await read())[0] === '#ff0000');
    assert.deepEqual(await read(), ['#ff0000', '#f85149']);
  });

  test('the installer language opens the first window in Norwegian', async () => {
    await waitFor('Norwegian heading', async () => /^Velkommen/.test(await heading(session)));
    assert.equal(await session.execute('return document.documentElement.lang'), 'no');
  });
});
