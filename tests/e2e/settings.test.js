// The settings pages in the real app against the stand-in: payment method,
// automatic top-up with its queued retry, own provider keys, and the
// administrators' diagnostics and reset on the profile page.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';

import { endApp, forgetEverything, run, waitFor } from './lib/app.js';
import { PRODUCT_KEY, signedInOnChat } from './lib/chat.js';
import { standin } from './lib/standin.js';
import { clickButton, keyringValue, pageText, screenshot, waitForText } from './lib/ui.js';

const inPage = (session, body, args = []) =>
  session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const b = window.__TVK_BRIDGE__;
     (async () => { ${body} })().then(done, (e) => done({ error: String(e) }));`,
    args,
  );

// In-app navigation, as a link in the sidebar does it.
async function go(session, path) {
  await session.execute(`history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`, [path]);
  await waitFor(`the page ${path}`, () => session.execute('return location.pathname + location.search').then((p) => p === path));
}

const requestsTo = async (method, path) =>
  (await standin.requests()).filter((r) => r.method === method && r.path.split('?')[0] === path);
const queuedTopups = (session) =>
  inPage(session, "const db = await b.getDb(); return db.select(\"SELECT body FROM outbox WHERE kind = 'autotopup'\");");
// Brings a button low on a long page to the middle first, clear of the bars around it.
async function clickLowButton(session, label) {
  await waitFor(`the button ${label}`, () =>
    session.execute(
      `const b = [...document.querySelectorAll('button')].find((e) => e.textContent.trim() === arguments[0]);
       if (!b) return false;
       b.scrollIntoView({ block: 'center' });
       return true;`,
      [label],
    ),
  );
  await clickButton(session, label);
}
const answerConfirm = (session, yes) => session.execute(`window.confirm = () => ${yes};`);

describe('settings', () => {
  let session;

  before(async () => {
    await standin.resetSignin();
    const { user } = await standin.signin();
    await standin.configureSignin({ user: { ...user, roles: ['Admin'] } });
    session = await signedInOnChat();
  });
  after(async () => {
    if (!session) return;
    await forgetEverything(session).catch(() => {});
    await endApp(session);
    await standin.resetSignin();
  });

  it('switching the payment method sends the type and reloads the allowed models', async () => {
    await go(session, '/settings?tab=billing');
    await clickButton(session, 'Switch to own API keys');
    await waitForText(session, 'You now use your own API keys');
    const since = (await standin.requests()).at(-1)?.seq ?? 0;
    await clickButton(session, 'Switch to Vanto credits');
    await waitForText(session, 'You now pay with Vanto credits');
    const later = (await standin.requests()).filter((r) => r.seq > since);
    const put = later.find((r) => r.method === 'PUT' && r.path === '/api/me/customer-type');
    assert.deepEqual(JSON.parse(put.body), { customer_type: 'credit' });
    assert.ok(later.some((r) => r.seq > put.seq && r.path.startsWith('/api/me/allowed-models')), 'the allowed models were asked again');
    assert.equal(await session.execute('return window.__TVK_BRIDGE__.settingsStore.getState().apiMode'), 'vanto-credits');
    await waitForText(session, 'Switch to own API keys');
    await screenshot('settings-billing-switched');
  });

  it('a failing top-up change shows the reason, queues one retry, and turning it off drops that retry', async () => {
    await standin.script({ path: '/api/me/autotopup', method: 'PUT', times: 2, status: 503, headers: [['content-type', 'application/json']], body: '{"message":"Try later"}' });
    await go(session, '/settings?tab=appearance');
    await go(session, '/settings?tab=billing');
    await clickLowButton(session, 'Turn on');
    await waitForText(session, 'Try later');
    await clickLowButton(session, 'Turn on');
    await waitFor('the second attempt', async () => (await requestsTo('PUT', '/api/me/autotopup')).length === 2);
    await waitFor('one queued change', async () => (await queuedTopups(session)).length === 1);
    assert.deepEqual(await queuedTopups(session), [{ body: '{"enabled":true}' }]);

    // Meanwhile the account turned it on elsewhere; the reopened tab shows that.
    await standin.control('POST', '/settings', { autotopup: { enabled: true, trigger_usd: 5, last_purchase_usd: 20 } });
    await go(session, '/settings?tab=appearance');
    await go(session, '/settings?tab=billing');
    await clickLowButton(session, 'Turn off');
    await waitForText(session, 'Automatic top-up saved');
    assert.deepEqual(await queuedTopups(session), []);

    for (let pass = 0; pass < 2; pass += 1) {
      await inPage(session, "const db = await b.getDb(); await db.execute(\"UPDATE outbox SET next_retry_at = '2000-01-01T00:00:00.000Z'\"); await b.outbox.processOutbox();");
    }
    const puts = await requestsTo('PUT', '/api/me/autotopup');
    const accepted = puts.filter((r) => r.scriptId === null).map((r) => JSON.parse(r.body));
    assert.deepEqual(accepted, [{ enabled: false }], 'the queued {enabled:true} never reached the service');
    assert.equal((await standin.control('GET', '/settings')).autotopup.enabled, false);
  });

  it('own keys: paste creates, re-paste replaces, a failed HTML test shows its status, delete removes', async () => {
    await go(session, '/my-api-keys');
    const field = await waitFor('the key field', () => session.findElement('input[aria-label="API key"]').catch(() => null));
    await session.sendKeys(field, 'sk-proj-e2eFirst0123456789abcdef');
    await waitForText(session, 'Provider detected: OpenAI');
    await clickButton(session, 'Save key');
    await waitForText(session, 'sk-proj-…');
    assert.deepEqual(JSON.parse((await requestsTo('POST', '/api/me/provider-keys'))[0].body), { provider: 'openai', key: 'sk-proj-e2eFirst0123456789abcdef' });

    await session.sendKeys(await session.findElement('input[aria-label="API key"]'), 'sk-proj-e2eSecond0123456789abcd');
    await clickButton(session, 'Save key');
    await waitFor('the replacing PUT', async () => (await requestsTo('PUT', '/api/me/provider-keys/openai')).length > 0);
    assert.deepEqual(JSON.parse((await requestsTo('PUT', '/api/me/provider-keys/openai'))[0].body), { key: 'sk-proj-e2eSecond0123456789abcd', active: true });
    await screenshot('settings-my-api-keys');

    await standin.control('POST', '/settings', { keyTest: { status: 500, body: '<html><body>Internal Server Error</body></html>', contentType: 'text/html' } });
    await clickButton(session, 'Test');
    await waitForText(session, 'HTTP 500');

    await answerConfirm(session, true);
    await clickButton(session, 'Delete');
    await waitForText(session, 'No keys yet');
    assert.ok((await requestsTo('DELETE', '/api/me/provider-keys/openai')).length >= 1);
    assert.deepEqual((await standin.control('GET', '/settings')).providerKeys, []);
  });

  it('the saved sync diagnostics hold no key or token in clear', async () => {
    await go(session, '/profile');
    // The cards fill in as the profile arrives; click once the page holds still.
    await waitFor('the loaded profile', () => session.execute("return document.querySelector('[data-testid=profile-view] button[aria-label=Refresh]')?.disabled === false"));
    await clickButton(session, 'Diagnostics (Show diagnostics)');
    await waitFor('the open diagnostics', () => session.execute("return !!document.querySelector('[data-testid=diagnostics]')"));
    await clickButton(session, 'Synk-diagnostikk');
    await waitFor('the report', () => session.execute("return document.querySelector('[data-testid=sync-markdown]')?.textContent ?? null"), { timeoutMs: 60000 });
    await screenshot('profile-diagnostics');
    await session.execute("window.__saved = null;");
    await clickButton(session, 'Lagre som .md');
    const dialog = await waitFor('the save dialog', async () => {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Save$']).catch(() => ({ stdout: '' }));
      return stdout.trim().split('\n')[0] || null;
    });
    const target = `${process.env.TVK_E2E_SCRATCH}/home/synk-feil-diagnose.md`;
    await run('xdotool', ['windowactivate', '--sync', dialog]);
    await run('xdotool', ['key', 'ctrl+a']);
    await run('xdotool', ['type', '--delay', '5', target]);
    await run('xdotool', ['key', 'Return']);
    const text = await waitFor('the written report', () => {
      try {
        return readFileSync(target, 'utf8');
      } catch {
        return null;
      }
    });
    assert.match(text, /^# synk-feil-diagnose/);
    assert.equal((text.match(/^### GET /gm) ?? []).length, 17);
    assert.ok(text.includes('/api/me/vanto-key'), 'the key path was probed');
    const token = await keyringValue('AUTH_TOKEN');
    assert.ok(token.length > 20);
    for (const secret of [PRODUCT_KEY, token, token.slice(0, 16)]) assert.ok(!text.includes(secret), 'a secret is in the saved file');
  });

  it('the reset asks first: declined changes nothing, accepted empties the user\'s rows', async () => {
    const count = () => inPage(session, "const db = await b.getDb(); return (await db.select('SELECT COUNT(*) AS n FROM conversations'))[0].n;");
    await inPage(
      session,
      `const now = new Date().toISOString();
       await b.chatStore.getState().addConversation({ id: 'e2e-wipe-1', title: 'Keep or wipe', createdAt: now, updatedAt: now });`,
    );
    assert.equal(await count(), 1);
    await answerConfirm(session, false);
    await clickButton(session, 'Delete local data');
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await count(), 1);
    assert.ok(!(await pageText(session)).includes('Done. Deleted'));

    await answerConfirm(session, true);
    await clickButton(session, 'Delete local data');
    await waitForText(session, 'Done. Deleted: 1 conversations');
    assert.equal(await count(), 0);
  });
});

// A tour for looking at the pages (only with TVK_E2E_SHOTS): each page in
// both languages and themes, full screen and at 900×600.
describe('settings pages as shown', { skip: !process.env.TVK_E2E_SHOTS }, () => {
  let session;
  before(async () => {
    session = await signedInOnChat();
    // Own keys as the payment method, so the provider pages show their key columns.
    const { user } = await standin.signin();
    await standin.configureSignin({ user: { ...user, customerType: 'api' } });
    await standin.control('POST', '/settings', {
      providerKeys: [{ provider: 'openai', keyPrefix: 'sk-proj-…', active: true, lastTestedAt: '2026-12-16T09:30:00Z', lastTestStatus: 'ok', createdAt: '2026-12-01T10:00:00Z', updatedAt: '2026-12-01T10:00:00Z' }],
    });
    await standin.configure('billing', { accountStatus: { account_age_days: 3, bonus_grants: [{ bonus_type: 'credit', granted_usd: 1, consumed_usd: 0.25, remaining_usd: 0.75 }] } });
  });
  after(async () => {
    if (!session) return;
    await forgetEverything(session).catch(() => {});
    await endApp(session);
  });

  const PAGES = [
    '/settings?tab=billing', '/settings?tab=appearance', '/settings?tab=models', '/settings?tab=profile',
    '/settings?tab=agent', '/settings?tab=notifications', '/settings/providers', '/settings/providers/openai', '/my-api-keys',
  ];
  const LOOKS = [['en', 'dark', 'full'], ['nb', 'light', 'full'], ['en', 'light', 'small'], ['nb', 'dark', 'small']];

  it('takes the pictures', async () => {
    const size = (small) =>
      inPage(
        session,
        `const maximized = await b.pluginCall('window', 'is_maximized');
         if (maximized === arguments[0]) await b.pluginCall('window', 'toggle_maximize');
         if (arguments[0]) await b.pluginCall('window', 'set_size', { width: 900, height: 600 });`,
        [small],
      );
    for (const [language, theme, look] of LOOKS) {
      await session.execute('const s = window.__TVK_BRIDGE__.settingsStore; s.setState({ theme: arguments[1] }); s.getState().setLanguage(arguments[0]);', [language, theme]);
      await size(look === 'small');
      for (const page of PAGES) {
        await go(session, page);
        await new Promise((r) => setTimeout(r, 1200));
        await screenshot(`look-${language}-${theme}-${look}-${page.replace(/[/?=]+/g, '_')}`);
      }
    }
  });
});
