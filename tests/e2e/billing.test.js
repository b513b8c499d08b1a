// Billing in the real app: buying credits through the browser, the
// low-balance notices on the desktop's notification service, and the
// rate-limit and suspension banners.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { endApp, forgetEverything, startApp, waitFor } from './lib/app.js';
import { signedInOnChat } from './lib/chat.js';
import { standin } from './lib/standin.js';
import { clickButton, keyringValue, pageText, waitForText } from './lib/ui.js';

const product = JSON.parse(readFileSync(new URL('../../product.json', import.meta.url), 'utf8'));
const openerLog = () => {
  try {
    return readFileSync(process.env.TVK_XDG_OPEN_LOG, 'utf8');
  } catch {
    return '';
  }
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The user said yes to desktop notifications on an earlier run.
function rememberNotificationsAllowed() {
  const folder = join(process.env.XDG_DATA_HOME, product.identifier);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'notification-permission'), 'granted');
}

// Every Notify call on the session bus, as the notification service receives it.
function watchNotifications() {
  const monitor = spawn('dbus-monitor', ['--session', "interface='org.freedesktop.Notifications',member='Notify'"], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  let text = '';
  monitor.stdout.on('data', (part) => (text += part.toString('utf8')));
  return {
    titles: () => [...text.matchAll(/string "(Quorlan:[^"]*)"/g)].map((m) => m[1]),
    stop: () => monitor.kill(),
  };
}

const setProfileLevel = async (level) => {
  const { profile } = await standin.signin();
  await standin.configureSignin({ profile: { ...profile, credits: { ...profile.credits, lowBalanceLevel: level } } });
};
const storeState = (session, expr) => session.execute(`return window.__TVK_BRIDGE__.settingsStore.getState().${expr}`);
const openBuyDialog = (session) => session.execute("window.__TVK_BRIDGE__.settingsStore.getState().setShowBuyCreditsModal(true)");

describe('billing', () => {
  let session;
  let notifications;

  before(async () => {
    rememberNotificationsAllowed();
    notifications = watchNotifications();
    await standin.reset();
    await setProfileLevel('warn');
    session = await signedInOnChat();
  });
  after(async () => {
    notifications?.stop();
    if (!session) return;
    await forgetEverything(session).catch(() => {});
    await endApp(session);
  });

  it('buys 12,5 USD through the https checkout address and refuses other schemes', async () => {
    const opened = openerLog();
    await openBuyDialog(session);
    const field = await session.findElement('input[placeholder="Enter USD amount"]');
    await session.sendKeys(field, '12,5');
    await clickButton(session, 'Continue to checkout');
    await waitFor('the checkout address in the browser', () => openerLog().length > opened.length);
    assert.equal(openerLog().slice(opened.length), 'https://checkout.quorlan.example/pay/cs_test_1\n');
    const checkout = (await standin.requests()).filter((r) => r.path === '/api/checkout/create');
    assert.equal(checkout.length, 1);
    assert.deepEqual(JSON.parse(checkout[0].body), { amount_usd: 12.5 });
    const auth = checkout[0].headers.find(([name]) => name.toLowerCase() === 'authorization')?.[1];
    assert.equal(auth, `Bearer ${await keyringValue('AUTH_TOKEN')}`);
    assert.equal(await storeState(session, 'showBuyCreditsModal'), false);

    for (const url of ['http://checkout.quorlan.example/pay/1', 'javascript:alert(1)']) {
      await standin.configure('billing', { checkout: { status: 200, body: { url } } });
      await openBuyDialog(session);
      await clickButton(session, 'Continue to checkout');
      await waitForText(session, 'Could not start checkout. Try again.');
      await clickButton(session, 'Cancel');
    }
    assert.equal(openerLog().slice(opened.length).split('\n').filter(Boolean).length, 1);
  });

  it('notifies once per rise of the low-balance level across starts', async () => {
    // The first start (warn) notified.
    await waitFor('the warn level remembered', async () => (await storeState(session, 'lastToastedLowBalanceLevel')) === 'warn');
    for (const level of ['warn', 'critical', 'ok']) {
      await endApp(session);
      await setProfileLevel(level);
      session = await startApp();
      await waitFor(`level ${level}`, async () => (await storeState(session, 'lowBalanceLevel')) === level);
      await waitFor(`level ${level} handled`, async () => (await storeState(session, 'lastToastedLowBalanceLevel')) === level);
    }
    await sleep(1000);
    assert.deepEqual(notifications.titles(), ['Quorlan: low balance', 'Quorlan: critically low balance']);
  });

  it('counts the rate limit down, across a restart', async () => {
    await session.execute("location.assign('/chat')");
    await waitFor('the chat page', async () => (await session.execute('return location.pathname')) === '/chat');
    await session.execute('window.__TVK_BRIDGE__.settingsStore.getState().setRateLimitInfo({ retryAfterSec: 90, limit: 20 })');
    const seconds = async () => {
      const m = /Try again in (\d+)s\./.exec(await pageText(session));
      return m ? Number(m[1]) : null;
    };
    await waitFor('the rate-limit banner', async () => (await seconds()) !== null);
    const first = await seconds();
    await sleep(2200);
    assert.ok((await seconds()) < first);
    await endApp(session);
    session = await startApp();
    await waitFor('the banner after the restart', async () => (await seconds()) !== null);
    const resumed = await seconds();
    assert.ok(resumed > 0 && resumed < first, `resumed at ${resumed} after ${first}`);
    // The chat page's full-height layout still covers the banner strip until
    // the window frame lands, so the close button is pressed from script.
    await session.execute(
      `[...document.querySelectorAll('[role=alert]')].find((a) => a.textContent.includes('Slow down'))
         .querySelector('button[aria-label="Close"]').click()`,
    );
    await waitFor('the banner gone', async () => (await seconds()) === null);
  });

  it('shows the collections banner for an account in collections', async () => {
    await standin.configure('billing', { accountStatus: { account_age_days: 400, arrears_usd: 120, in_collections: true } });
    await endApp(session);
    session = await startApp();
    await waitForText(session, 'Collections pending');
    assert.match(await pageText(session), /Your account is being forwarded to collections\./);
  });
});
