// The dashboard pages in the real app against the stand-in: each loads its
// figures with the local time zone, the title bar's refresh reloads the
// dashboard and the credit balance, the reports hub reaches every report,
// and a signed-out start asks nothing that needs a token.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { endApp, forgetEverything, launchedHosts, startApp, waitFor, windowOf, xprop } from './lib/app.js';
import { screenshot, signedInOnChat } from './lib/chat.js';
import { standin } from './lib/standin.js';
import { clickButton, pageText, waitForText } from './lib/ui.js';

const go = (session, path) =>
  session.execute("history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'))", [path]);
const where = (session) => session.execute('return location.pathname');
const historyQueries = async (since) =>
  (await standin.requests())
    .filter((r) => r.seq > since && r.path.startsWith('/api/usage/history?'))
    .map((r) => new URL(r.path, 'https://x').searchParams);
const lastSeq = async () => (await standin.requests()).reduce((m, r) => Math.max(m, r.seq), 0);
// Waits until the stand-in has seen no request for a second, so a count
// starts after the previous page's own loads (the chat page reads the
// billing summaries and the snapshot too).
async function settled() {
  let seen = await lastSeq();
  for (;;) {
    await sleep(1000);
    const now = await lastSeq();
    if (now === seen) return now;
    seen = now;
  }
}
const countOf = async (path, since = 0) => (await standin.requests()).filter((r) => r.seq > since && r.path.split('?')[0] === path).length;

describe('dashboard pages of a signed-in user', () => {
  let session;
  let zone;
  before(async () => {
    session = await signedInOnChat();
    await standin.configure('billing', { historyVariant: 'summary' });
    zone = await session.execute('return Intl.DateTimeFormat().resolvedOptions().timeZone');
  });
  after(async () => {
    if (!session) return;
    await forgetEverything(session).catch(() => {});
    await endApp(session);
  });

  test('the page runs in the zone the run asked for', () => {
    if (process.env.TZ) assert.equal(zone, process.env.TZ);
  });

  test('the dashboard asks the four windows and the recent transactions with the local zone', async () => {
    const since = await settled();
    await go(session, '/dashboard');
    await waitForText(session, 'Environmental impact');
    await waitForText(session, 'Recent transactions');
    // The summary reply carries the server's own CO2 figure.
    await waitFor('the CO2 tile', async () => /1\.50\s*kg/.test(await pageText(session)));
    await waitFor('the transaction rows', async () => /gpt-4o-mini/.test(await pageText(session)));
    const queries = await historyQueries(since);
    assert.deepEqual(queries.map((q) => `${q.get('period')}:${q.get('limit')}`).sort(), ['day:10', 'day:100', 'day:500', 'day:500', 'month:500']);
    for (const q of queries) assert.equal(q.get('tz'), zone);
    if (process.env.TZ === 'Europe/Oslo') {
      const raw = (await standin.requests()).filter((r) => r.seq > since && r.path.startsWith('/api/usage/history?'));
      assert.ok(raw.every((r) => r.path.endsWith('&tz=Europe%2FOslo')), raw.map((r) => r.path).join('\n'));
    }
    assert.equal(await countOf('/api/me/plan', since), 1);
    assert.equal(await countOf('/api/exchange-rates', since), 1);
  });

  test("the title bar's refresh reloads the dashboard's snapshot", async () => {
    const since = await lastSeq();
    await clickButton(session, 'Refresh balance');
    await waitFor('the snapshot asked again', async () => (await countOf('/api/me/plan', since)) === 1);
    await waitFor('the four windows asked again', async () => (await historyQueries(since)).length >= 4);
  });

  test('analytics reads the server first, shows its integrity notice and asks again per period', async () => {
    const since = await lastSeq();
    await go(session, '/analytics');
    await waitForText(session, 'Billing data integrity notice');
    await waitForText(session, 'O(1) Scaling Proof');
    await clickButton(session, 'Last 7 days');
    await waitFor('the 7-day history', async () => (await historyQueries(since)).length === 2);
    const [all, week] = await historyQueries(since);
    const days = (q) => (Date.parse(q.get('to')) - Date.parse(q.get('from'))) / 86_400_000;
    assert.deepEqual([days(all), days(week)], [365, 7]);
    assert.deepEqual([all.get('limit'), week.get('limit'), week.get('tz')], ['500', '500', zone]);
  });

  test('the credit balance reads the whole history, and the refresh reloads it', async () => {
    let since = await lastSeq();
    await go(session, '/credit-balance');
    await waitForText(session, 'Usage summary');
    await waitFor('the usage figures', async () => /Average cost per chat/.test(await pageText(session)));
    const [q] = await historyQueries(since);
    assert.deepEqual([q.get('from'), q.get('limit'), q.get('tz')], ['2020-01-01', '1000', zone]);
    since = await lastSeq();
    await clickButton(session, 'Refresh balance');
    await waitFor('the history asked again', async () => (await historyQueries(since)).length >= 1);
  });

  test('the climate page projects the default scale from the served formulas', async () => {
    await go(session, '/green-ai');
    await waitForText(session, 'Annual savings — at this scale');
    await waitFor('the hero to finish counting', async () => /9,565\.9/.test(await pageText(session)), { timeoutMs: 5000 });
    assert.match(await pageText(session), /14,600 kWh \/ år/);
    assert.ok((await countOf('/api/green-ai/formulas')) >= 1);
  });

  test('every card of the reports hub opens its report', async () => {
    const cards = [
      ['Climate Report (CSRD / ESRS E1)', '/reports/klima'],
      ['Usage Report', '/reports/total'],
      ['Model Distribution', '/reports/models'],
      ['ORVEX Savings', '/reports/orvex'],
      ['Compliance Export (XBRL)', '/reports/compliance'],
    ];
    for (const [title, route] of cards) {
      await go(session, '/reports');
      await waitForText(session, 'Export of climate, usage and compliance data');
      await session.click(await session.findElementByXPath(`//main//button[.//span[normalize-space()="${title}"]]`));
      await waitFor(`${route} after "${title}"`, async () => (await where(session)) === route);
    }
  });

  test('screenshots of every page', { skip: !process.env.TVK_E2E_SHOTS }, async () => {
    const window = await windowOf(launchedHosts()[0]);
    const look = (theme, language) =>
      session.execute(
        `const s = window.__TVK_BRIDGE__.settingsStore.getState(); if (s.theme !== arguments[0]) s.toggleTheme(); s.setLanguage(arguments[1]);`,
        [theme, language],
      );
    const maximized = async () => /MAXIMIZED_HORZ/.test(await xprop(window, '_NET_WM_STATE'));
    for (const size of ['full', '900x600']) {
      await look('dark', 'en');
      if (size === '900x600') {
        if (await maximized()) await clickButton(session, 'Maximize');
        await session.executeAsync(
          `const done = arguments[arguments.length - 1];
           window.__TVK_BRIDGE__.pluginCall('window', 'set_size', { width: 900, height: 600 }).then(() => done(null), (e) => done(String(e)));`,
        );
      } else if (!(await maximized())) {
        await clickButton(session, 'Maximize');
      }
      await sleep(500);
      for (const page of ['/dashboard', '/analytics', '/credit-balance', '/green-ai', '/reports']) {
        await go(session, page);
        for (const theme of ['dark', 'light']) {
          for (const language of ['en', 'nb']) {
            await look(theme, language);
            await sleep(1500);
            await screenshot(`dashboard-${page.slice(1)}-${size}-${theme}-${language}`);
            await session.execute("document.querySelector('main[data-testid]').scrollTop = 1e6");
            await sleep(300);
            await screenshot(`dashboard-${page.slice(1)}-${size}-${theme}-${language}-end`);
            await session.execute("document.querySelector('main[data-testid]').scrollTop = 0");
          }
        }
        // The scaling proof with a conversation that levels off, then the welcome again.
        if (page === '/analytics') {
          await session.execute(
            'window.__TVK_BRIDGE__.chatStore.setState({ memoryPoints: [900, 1500, 1800, 1850, 1860, 1870, 1875].map((memory, i) => ({ turn: i + 1, memory })) })',
          );
          for (const language of ['en', 'nb']) {
            await look('dark', language);
            await sleep(1500);
            await screenshot(`dashboard-analytics-proof-${size}-${language}`);
          }
          await session.execute('window.__TVK_BRIDGE__.chatStore.setState({ memoryPoints: [] })');
        }
        // The climate page of a user whose chats saved tokens.
        if (page === '/green-ai') {
          await session.execute('window.__TVK_BRIDGE__.chatStore.setState({ totalTokensSaved: 1234567 })');
          // The page opens in the personal view only when tokens were saved before it opened.
          await go(session, '/reports');
          await go(session, '/green-ai');
          for (const language of ['en', 'nb']) {
            await look('light', language);
            await sleep(1500);
            await screenshot(`dashboard-green-ai-personal-${size}-${language}`);
          }
          await session.execute('window.__TVK_BRIDGE__.chatStore.setState({ totalTokensSaved: 0 })');
        }
      }
    }
    await look('dark', 'en');
  });
});

describe('a signed-out start', () => {
  test('sends no request with a token', async () => {
    await standin.reset();
    const session = await startApp();
    try {
      await go(session, '/dashboard');
      await sleep(2000);
      assert.equal(await where(session), '/onboarding');
      const withToken = (await standin.requests()).filter((r) => r.headers.some(([k]) => k.toLowerCase() === 'authorization'));
      assert.deepEqual(withToken.map((r) => r.path), []);
    } finally {
      await forgetEverything(session).catch(() => {});
      await endApp(session);
    }
  });
});
