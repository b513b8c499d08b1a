// The report and log pages in the real app: each PDF and the XBRL file go
// through the native save dialog into a folder and are read back with
// poppler and libxml2; the audit log holds sign-in, exports and sign-out.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { endApp, forgetEverything, launchedHosts, run, startApp, waitFor, windowOf } from './lib/app.js';
import { standin } from './lib/standin.js';
import { buttonNamed, click, clickButton, dialogGone, pageText, saveAs, saveDialog, screenshot, waitForPath, waitForText } from './lib/ui.js';

const scratch = process.env.TVK_E2E_SCRATCH;
const out = join(scratch, 'reports-e2e');
const dbFile = join(scratch, 'config', 'example.quorlan.VantoDesktopCommand', 'tvk.db');

// Section titles and table heads are upper-cased by style, so read the text itself.
const shown = (session, what) =>
  waitFor(`the page to show ${what}`, async () => (await session.execute('return document.body.textContent')).includes(what));

const go = (session, path) =>
  session.execute(`history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`, [path]);

// The app may be writing its database at that moment: wait for its lock.
const sqlite = (statement) => run('sqlite3', ['-cmd', '.timeout 10000', dbFile, statement]);

const auditActions = async () => {
  const { stdout } = await sqlite('SELECT action FROM audit_log ORDER BY ts, rowid');
  return stdout.trim().split('\n').filter(Boolean);
};
const text = async (file) => (await run('pdftotext', ['-layout', file, '-'])).stdout;

// Local usage that the model and savings reports sum.
function seedMessages(session) {
  return session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const b = window.__TVK_BRIDGE__;
     (async () => {
       const db = await b.getDb();
       const [{ value: user }] = await db.select("SELECT value FROM settings WHERE key = 'USER_ID'");
       const now = new Date().toISOString();
       await db.execute('INSERT INTO conversations (id, title, created_at, updated_at, user_id) VALUES ($1, $2, $3, $3, $4)', ['rep-c1', '=HYPERLINK("x")', now, user]);
       const rows = [
         ['rep-m1', 'gpt-4o-mini-2024-07-18', 91, 900, 2, '["alpha","beta"]'],
         ['rep-m2', 'gpt-4o-mini-2024-07-18', 0.85, 300, 1, '["beta"]'],
         ['rep-m3', 'claude-sonnet', 0.5, 100, 0, null],
       ];
       for (const [id, model, ratio, saved, recall, keywords] of rows) {
         await db.execute(
           'INSERT INTO messages (id, conv_id, role, content, ts, user_id, model_used, compression_ratio, tokens_saved, recall_count, recall_keywords, original_tokens, compressed_tokens, customer_charge, cost_without_vanto) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, 1000, 400, 0.01, 0.05)',
           [id, 'rep-c1', 'assistant', '# Svar\\n- **ok**', now, user, model, ratio, saved, recall, keywords]);
       }
     })().then(() => done(null), (e) => done(String(e)));`,
  );
}

describe('reports and logs', () => {
  let session;
  before(async () => {
    mkdirSync(out, { recursive: true });
    await standin.reset();
    await standin.resetSignin();
    await standin.configureSignin({ vantoKey: 'tvk_e2e_product_key_reports_0001' });
    session = await startApp();
    await session.setTimeouts({ script: 60000 });
    await waitForPath(session, '/onboarding');
    await sqlite('DELETE FROM audit_log');
    await clickButton(session, 'Sign in with Quorlan');
    await waitForPath(session, '/welcome', { timeoutMs: 60000 });
    await clickButton(session, 'Continue');
    await waitForPath(session, '/chat');
    assert.equal(await seedMessages(session), null);
  });
  after(async () => {
    if (!session) return;
    await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__TVK_BRIDGE__.getDb().then((db) => db.execute("DELETE FROM audit_log")).then(() => done(null), (e) => done(String(e)));`,
    );
    await forgetEverything(session);
    await endApp(session);
  });

  const PDFS = [
    ['/reports/klima', 'klimarapport', 'Climate Report', 'Tokens consumed'],
    ['/reports/total', 'totalrapport', 'Usage Report', 'Average tokens per request'],
    ['/reports/models', 'modellfordeling', 'Model Distribution', 'gpt-4o-mini-2024-07-18'],
    ['/reports/orvex', 'orvex-besparelser', 'ORVEX Savings', 'Average compression'],
  ];

  for (const [route, name, title, line] of PDFS) {
    test(`${route} writes an A4 PDF where the user chose`, async () => {
      await go(session, route);
      await waitForText(session, title);
      await clickButton(session, 'Generate PDF');
      const file = join(out, `${name}.pdf`);
      await saveAs(file);
      await waitForText(session, `Saved to: ${file}`);
      const info = (await run('pdfinfo', [file])).stdout;
      assert.match(info, /Page size:\s+595\.28 x 841\.89 pts \(A4\)/);
      const body = await text(file);
      for (const expected of ['Quorlan', title, line, 'Generated by Vanto Desktop Command', 'Page 1 of 1']) assert.ok(body.includes(expected), `${expected} missing from ${name}`);
      assert.ok(!body.includes('₂'));
      const fonts = (await run('pdffonts', [file])).stdout.split('\n').slice(2).filter(Boolean).map((l) => l.split(/\s+/)[0]);
      assert.deepEqual(fonts.filter((f) => !f.startsWith('Helvetica')), []);
      await run('pdftoppm', ['-r', '60', '-png', '-f', '1', '-l', '1', file, join(process.env.TVK_E2E_SHOTS ?? out, name)]);
    });
  }

  test('the savings report counts the stored keywords and shows the average ratio', async () => {
    await go(session, '/reports/orvex');
    await shown(session, 'Top keywords');
    const page = await pageText(session);
    assert.match(page, /beta\s+2/);
    assert.match(page, /alpha\s+1/);
    // 91 (a percent), 0.85 and 0.5 average to 75 %.
    assert.match(page, /Average compression\s+75%/i);
    assert.match(page, /Best compression\s+91%/i);
    const body = await text(join(out, 'orvex-besparelser.pdf'));
    assert.match(body, /beta\s+2/);
  });

  test('the compliance export writes well-formed XBRL through the dialog', async () => {
    await go(session, '/reports/compliance');
    await waitForText(session, 'esrs:EnergyConsumption');
    await clickButton(session, 'Generate XBRL XML');
    const file = join(out, 'e1.xbrl');
    await saveAs(file);
    await waitForText(session, `Saved to: ${file}`);
    await run('xmllint', ['--noout', file]);
    const facts = (await run('xmllint', ['--xpath', 'count(/*/*[@contextRef="C_PERIOD"])', file])).stdout.trim();
    assert.equal(facts, '7');
  });

  test('a cancelled dialog writes nothing and records nothing', async () => {
    const before = await auditActions();
    const files = readdirSync(out).length;
    await go(session, '/logs/recall');
    await shown(session, 'Memories');
    await clickButton(session, 'Export CSV');
    const dialog = await saveDialog();
    await run('xdotool', ['windowactivate', '--sync', dialog, 'key', 'Escape']);
    await dialogGone();
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(readdirSync(out).length, files);
    assert.deepEqual(await auditActions(), before);
  });

  test('the recall export keeps a formula-like title inert', async () => {
    await clickButton(session, 'Export CSV');
    const file = join(out, 'recall.csv');
    await saveAs(file);
    await waitFor('the CSV', () => existsSync(file));
    const { stdout } = await run('cat', [file]);
    assert.match(stdout, /^timestamp,conversation,recall_count,keywords\n/);
    assert.ok(stdout.includes(`"'=HYPERLINK(""x"")",2,"alpha; beta"`), stdout);
  });

  test('the request log renders only the rows near the view and reaches its 500th row by scrolling', async () => {
    assert.equal(
      await session.executeAsync(
        `const done = arguments[arguments.length - 1];
         (async () => {
           const db = await window.__TVK_BRIDGE__.getDb();
           const [{ value: user }] = await db.select("SELECT value FROM settings WHERE key = 'USER_ID'");
           for (let i = 0; i < 600; i++) {
             await db.execute("INSERT INTO messages (id, conv_id, role, content, ts, user_id, model_used) VALUES ($1, 'rep-c1', 'assistant', 'bulk', $2, $3, 'bulk-model')",
               ['rep-bulk-' + i, new Date(Date.UTC(2026, 0, 1, 0, i)).toISOString(), user]);
           }
         })().then(() => done(null), (e) => done(String(e)));`,
      ),
      null,
    );
    await go(session, '/logs/requests');
    await shown(session, 'bulk-model');
    const rendered = () => session.execute(`return [...document.querySelectorAll('tbody tr[data-index]')].map((r) => Number(r.dataset.index))`);
    assert.ok((await rendered()).length < 120, `rendered ${(await rendered()).length} rows`);
    await session.execute(`const s = document.querySelector('tbody').closest('.overflow-auto'); s.scrollTop = s.scrollHeight;`);
    await waitFor('the last row', async () => Math.max(...(await rendered())) === 499);
    assert.ok((await rendered()).length < 120);
  });

  // For looking at the pages, not for checking them: only with TVK_E2E_SHOTS.
  test('pictures of every page in both languages and themes, full screen and 900x600', { skip: !process.env.TVK_E2E_SHOTS, timeout: 300000 }, async () => {
    const pages = ['/reports/klima', '/reports/total', '/reports/models', '/reports/orvex', '/reports/compliance', '/logs', '/logs/requests', '/logs/audit', '/logs/recall'];
    const window = await windowOf(launchedHosts()[0]);
    const look = (language, theme) => session.execute(`window.__TVK_BRIDGE__.settingsStore.setState({ language: arguments[0], theme: arguments[1] })`, [language, theme]);
    const tour = async (size, looks) => {
      for (const [language, theme] of looks) {
        await look(language, theme);
        for (const page of pages) {
          await go(session, page);
          await new Promise((r) => setTimeout(r, 600));
          await screenshot(`${size}-${language}-${theme}${page.replaceAll('/', '-')}`);
        }
      }
    };
    await tour('full', [['en', 'dark'], ['nb', 'dark'], ['en', 'light'], ['nb', 'light']]);
    await session.executeAsync(`const done = arguments[arguments.length - 1]; window.__TVK_BRIDGE__.pluginCall('window', 'toggle_maximize').then(() => done(null), (e) => done(String(e)));`);
    await new Promise((r) => setTimeout(r, 500));
    await run('xdotool', ['windowsize', '--sync', window, '900', '600']);
    await tour('small', [['en', 'dark'], ['nb', 'light']]);
    await look('en', 'dark');
  });

  test('sign-in, the exports and sign-out are in the audit log in order', async () => {
    await go(session, '/logs/audit');
    await waitForText(session, 'export.csv.recall');
    await screenshot('reports-audit-log');
    await clickButton(session, 'Log out');
    await click(session, buttonNamed('Log out', '//*[@role="dialog"]'));
    await waitForPath(session, '/onboarding');
    assert.deepEqual(await auditActions(), [
      'auth.login.success',
      'export.pdf.klima',
      'export.pdf.total',
      'export.pdf.models',
      'export.pdf.orvex',
      'export.xbrl.compliance',
      'export.csv.recall',
      'auth.logout',
    ]);
  });
});
