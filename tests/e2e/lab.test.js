// The lab page in the real app against the stand-in's scripted gateway:
// runs that pass, fail and are cancelled, the source of the file that ran,
// a JSON export through the save dialog, history per user, and sign-out
// stopping a run.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { endApp, forgetEverything, run, startApp, waitFor } from './lib/app.js';
import { PRODUCT_KEY, screenshot, signedInOnChat } from './lib/chat.js';
import { standin } from './lib/standin.js';
import { chooseTest, cleanBilling, output, reply, runAndWait, statusText, verdictText } from './lib/lab.js';
import { click, clickButton, pageText, waitForText } from './lib/ui.js';

const COMPLETIONS = '/v1/chat/completions';
const scratch = process.env.TVK_E2E_SCRATCH;

const bridge = (session, body) =>
  session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const b = window.__TVK_BRIDGE__;
     (async () => { ${body} })().then((v) => done({ ok: true, v: v === undefined ? null : v }), (e) => done({ ok: false, e: String(e) }));`,
  ).then((r) => {
    if (!r.ok) throw new Error(r.e);
    return r.v;
  });

const completions = async () => {
  const reply = await standin.requests();
  return (Array.isArray(reply) ? reply : reply.requests).filter((r) => r.path === COMPLETIONS);
};
const storedRuns = (session) =>
  bridge(session, `const db = await b.getDb(); return db.select('SELECT test_type, user_id, result_json FROM lab_results ORDER BY run_at');`);

async function openLab(session) {
  await session.execute('location.assign("/lab")');
  await waitFor('the lab page', () =>
    session.execute(`return location.pathname === '/lab' && !!document.querySelector('button[aria-label^="Run Test — "]')`),
  );
}

describe('the lab', () => {
  let session;
  before(async () => {
    session = await signedInOnChat();
    await bridge(session, `const db = await b.getDb(); await db.execute('DELETE FROM lab_results');`);
    await openLab(session);
  });
  after(async () => {
    if (!session) return;
    await bridge(session, `const db = await b.getDb(); await db.execute('DELETE FROM lab_results');`).catch(() => {});
    await forgetEverything(session);
    await endApp(session);
  });

  test('a fresh start lists the built-in tests and shows the first one', async () => {
    const text = await pageText(session);
    assert.match(text, /ORVEX compression savings/);
    assert.match(text, /· ~30s/);
    assert.match(text, /Estimated cost: ~/);
    assert.match(text, /No previous runs for this test yet\./);
    await screenshot('lab-1-fresh');
  });

  test('first-turn billing passes on a clean 60/40 split, and "View source" shows the file that ran', async () => {
    await chooseTest(session, 'First-turn billing integrity');
    await standin.script([reply('OK', cleanBilling, { times: 1 })]);
    const status = await runAndWait(session, 'First-turn billing integrity');
    assert.match(status, /^Passed· \d+\.\d\ds$/);
    assert.equal(await verdictText(session), 'Verdict: Billing pipeline fired from turn 1 with a clean 60/40 split');
    assert.match(await output(session), /All billing invariants OK\./);
    const [sent] = (await completions()).slice(-1);
    assert.ok(sent.headers.some(([k, v]) => k.toLowerCase() === 'x-vanto-key' && v === PRODUCT_KEY));
    await waitForText(session, 'Recent runs');
    await screenshot('lab-2-passed');

    await clickButton(session, 'View source');
    const shown = await session.execute(`return document.querySelector('[data-testid="lab-source"]').textContent`);
    const file = readFileSync(new URL('../../ui/lab/tests/firstTurnBilling.ts', import.meta.url), 'utf8');
    assert.equal(shown, file);
    await clickButton(session, 'Hide source');
  });

  test('the run is exported as JSON through the save dialog', async () => {
    const target = join(scratch, 'lab-export.json');
    rmSync(target, { force: true });
    await clickButton(session, 'Export run as JSON');
    const dialog = await waitFor('the save dialog', async () => {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Save']).catch(() => ({ stdout: '' }));
      return stdout.trim().split('\n')[0] || null;
    });
    await sleep(500);
    await run('xdotool', ['windowactivate', '--sync', dialog, 'key', 'ctrl+a']);
    await run('xdotool', ['type', '--delay', '20', target]);
    await run('xdotool', ['key', 'Return']);
    await waitFor('the exported file', () => existsSync(target) && readFileSync(target, 'utf8').length > 0);
    const record = JSON.parse(readFileSync(target, 'utf8'));
    assert.deepEqual(Object.keys(record), ['testId', 'testName', 'runAt', 'ok', 'verdict', 'durationMs', 'metrics', 'chart', 'output']);
    assert.equal(record.testId, 'first-turn-billing');
    assert.equal(record.ok, true);
    assert.ok(record.metrics.some((m) => m.name === 'customerShareOfGross'));
  });

  test('first-turn billing fails when the gateway sends no billing headers', async () => {
    await standin.script([reply('OK', {}, { times: 1 })]);
    const status = await runAndWait(session, 'First-turn billing integrity');
    assert.match(status, /^Failed/);
    assert.equal(await verdictText(session), 'Verdict: 2 billing issues found — see log');
    await waitFor('two runs in the history', () =>
      session.execute(`const h = document.querySelector('[data-testid="lab-history"]'); return !!h && h.querySelectorAll('li').length === 2;`),
    );
    await screenshot('lab-3-failed');
  });

  test('cancelling the A/B test stops it after the turn in flight', async () => {
    await chooseTest(session, 'A/B cost savings (real)');
    const before = (await completions()).length;
    await standin.script([reply('Noted.', { 'x-vanto-customer-charge-usd': '0.0001' }, { delayMs: 1500 })]);
    await clickButton(session, 'Run Test — A/B cost savings (real)');
    await waitFor('the first turn in the log', async () => /\n {3}1 \| /.test(await output(session)), { timeoutMs: 30000 });
    await screenshot('lab-4-running');
    await clickButton(session, 'Cancel');
    await waitFor('the cancelled result', () => statusText(session), { timeoutMs: 30000 });
    assert.equal(await verdictText(session), 'Verdict: Cancelled');
    const sent = (await completions()).length - before;
    await sleep(3000);
    assert.equal((await completions()).length - before, sent, 'no call after the cancelled run ended');
    assert.ok(sent <= 3, `${sent} turns sent`);
    await screenshot('lab-5-cancelled');
  });

  test('sign-out during a run stops it; the next user sees none of the first user’s runs', async () => {
    await chooseTest(session, 'ORVEX compression savings');
    await standin.script([reply('Noted.', { 'x-vanto-compression-ratio': '0.5' }, { delayMs: 1500 })]);
    await clickButton(session, 'Run Test — ORVEX compression savings');
    await waitFor('the first turn in the log', async () => /\n {3}1 \| /.test(await output(session)), { timeoutMs: 30000 });
    const firstUser = await bridge(session, `const db = await b.getDb(); return (await db.select("SELECT value FROM settings WHERE key = 'USER_ID'"))[0].value;`);
    const storedBefore = (await storedRuns(session)).length;
    await bridge(session, 'await b.logout()');
    await sleep(2500);
    const sentAtSignOut = (await completions()).length;
    await sleep(4000);
    assert.equal((await completions()).length, sentAtSignOut, 'no gateway call after sign-out');
    const stored = await storedRuns(session);
    assert.equal(stored.length, storedBefore, 'the stopped run is not stored');
    assert.ok(stored.every((r) => r.user_id === firstUser));

    await standin.control('POST', '/signin', { vantoKey: PRODUCT_KEY, user: { sub: 'lab-second-user', email: 'second@quorlan.example', name: 'Second User' } });
    await bridge(session, `await b.login(); await b.syncUserIdFromIdToken(); b.settingsStore.getState().setWelcomeCompleted(true);`);
    await openLab(session);
    await chooseTest(session, 'First-turn billing integrity');
    await waitForText(session, 'No previous runs for this test yet.');
    assert.equal(await session.execute(`return document.querySelector('[data-testid="lab-output"]').textContent`), 'No test results yet. Run a test to see output.');
  });
});
