// A user's day, the settings: every tab the Settings menu reaches, the
// profile, and the providers page with an own key added and its provider
// opened; each page checked in both languages at full screen and 900x600.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { endApp, forgetEverything, waitFor } from './lib/app.js';
import { signedInOnChat } from './lib/chat.js';
import { checkBothLanguages, fromMenu, goTo, setLook, settle, where, windowSize } from './lib/day.js';
import { standin } from './lib/standin.js';
import { clickButton, waitForText } from './lib/ui.js';

const OWN_KEY = 'sk-proj-dayWalk0123456789abcdefgh';

const SETTINGS = [
  ['Settings', 'My account', '/settings?tab=profile'],
  ['Settings', 'Appearance', '/settings?tab=appearance'],
  ['Settings', 'Billing', '/settings?tab=billing'],
  ['Settings', 'Notifications', '/settings?tab=notifications'],
  ['Settings', 'Become an advisor', '/settings?tab=agent'],
  ['View', 'Models', '/settings?tab=models'],
  ['Settings', 'Providers', '/settings/providers'],
];

const shotName = (path) => path.slice(1).replace(/[/?=]/g, '-');

describe("a user's settings", () => {
  let session;
  before(async () => {
    session = await signedInOnChat();
  });
  after(async () => {
    if (!session) return;
    await setLook(session, { language: 'en' }).catch(() => {});
    await windowSize(session, 'full').catch(() => {});
    await forgetEverything(session);
    await endApp(session);
  });

  for (const size of ['full', 'small']) {
    test(`every settings tab, the profile and the providers, in both languages, ${size === 'full' ? 'at full screen' : 'at 900x600'}`, async () => {
      await windowSize(session, size);
      for (const [menu, item, path] of SETTINGS) {
        await fromMenu(session, menu, item);
        await waitFor(`${item} at ${path}`, async () => (await where(session)) === path);
        await settle(session);
        await checkBothLanguages(session, `${shotName(path)}-${size}`);
      }
      await goTo(session, '/profile');
      await waitFor('the loaded profile', () =>
        session.execute("return document.querySelector('[data-testid=profile-view] button[aria-label=Refresh]')?.disabled === false"),
      );
      await checkBothLanguages(session, `profile-${size}`);
    });
  }

  test('with own keys, a key is added from the providers page and its provider opened', async () => {
    await fromMenu(session, 'Settings', 'Billing');
    await clickButton(session, 'Switch to own API keys');
    await waitForText(session, 'You now use your own API keys');
    await fromMenu(session, 'Settings', 'Providers');
    await waitFor('the empty providers page', () => session.execute(`return !!document.querySelector('[data-testid="providers-empty-api"]')`));
    await checkBothLanguages(session, 'providers-no-key');
    await clickButton(session, 'Add your first provider');
    await waitFor('the key page', async () => (await where(session)) === '/my-api-keys');
    const field = await waitFor('the key field', () => session.findElement('input[aria-label="API key"]').catch(() => null));
    await session.sendKeys(field, OWN_KEY);
    await waitForText(session, 'Provider detected: OpenAI');
    await clickButton(session, 'Save key');
    await waitForText(session, 'sk-proj-…');
    await checkBothLanguages(session, 'my-api-keys');
    assert.deepEqual((await standin.control('GET', '/settings')).providerKeys.map((k) => k.provider), ['openai']);

    await fromMenu(session, 'Settings', 'Providers');
    await waitFor('the providers with the key', () =>
      session.execute(`return [...document.querySelectorAll('tr')].some((r) => r.textContent.includes('sk-proj-'))`),
    );
    await checkBothLanguages(session, 'providers-own-key');
    await session.click(await session.findElementByXPath(`//tr[contains(., 'sk-proj-')]/td[1]`));
    await waitFor('the provider page', async () => (await where(session)) === '/settings/providers/openai');
    await settle(session);
    await checkBothLanguages(session, 'provider-openai');

    await fromMenu(session, 'Settings', 'Billing');
    await clickButton(session, 'Switch to Vanto credits');
    await waitForText(session, 'You now pay with Vanto credits');
  });
});
