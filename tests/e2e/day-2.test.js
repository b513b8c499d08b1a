// A user's day, the afternoon: every page the View and Help menus reach,
// looked at in both languages at full screen and at 900x600, then each
// report and each log exported through the save dialog.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { endApp, forgetEverything, waitFor } from './lib/app.js';
import { pickModel, setStreaming, signedInOnChat, typeAndSend, waitIdle } from './lib/chat.js';
import { checkBothLanguages, fromMenu, goTo, openCard, setLook, settle, where, windowSize } from './lib/day.js';
import { standin } from './lib/standin.js';
import { clickButton, saveAs, waitForText } from './lib/ui.js';

const folder = join(process.env.TVK_E2E_SCRATCH, 'day-2');

const PAGES = [
  ['View', 'Dashboard', '/dashboard'],
  ['View', 'Analytics', '/analytics'],
  ['View', 'Credit balance', '/credit-balance'],
  ['View', 'Green AI', '/green-ai'],
  ['View', 'Reports', '/reports'],
  ['View', 'Logs', '/logs'],
  ['View', 'Knowledge base', '/knowledge'],
  ['View', 'Lab', '/lab'],
  ['Help', 'Help centre', '/help'],
  ['Help', 'Demo prompts', '/help/demo'],
];

const DAY_HEADERS = [
  ['X-Vanto-Tokens-Saved', '1234'],
  ['X-Vanto-Original-Tokens', '2000'],
  ['X-Vanto-Compressed-Tokens', '766'],
  ['X-Vanto-Compression-Ratio', '0.62'],
  ['X-Vanto-Customer-Charge-Usd', '0.0021'],
  ['X-Vanto-Recall-Count', '2'],
  ['X-Vanto-Recall-Keywords', 'energy,quarter'],
];

const REPORTS = [
  ['Climate Report (CSRD / ESRS E1)', '/reports/klima', 'Generate PDF', 'klima.pdf'],
  ['Usage Report', '/reports/total', 'Generate PDF', 'total.pdf'],
  ['Model Distribution', '/reports/models', 'Generate PDF', 'models.pdf'],
  ['ORVEX Savings', '/reports/orvex', 'Generate PDF', 'orvex.pdf'],
  ['Compliance Export (XBRL)', '/reports/compliance', 'Generate XBRL XML', 'e1.xbrl'],
];

const LOGS = [
  ['Request log', '/logs/requests', 'requests.csv'],
  ['Audit log', '/logs/audit', 'audit.csv'],
  ['Recall details', '/logs/recall', 'recall.csv'],
];

describe("a user's afternoon", () => {
  let session;
  before(async () => {
    mkdirSync(folder, { recursive: true });
    session = await signedInOnChat();
    await standin.configure('billing', { historyVariant: 'summary' });
    // Something of the day for the reports and logs to show: an answer with savings and recalled memories.
    await setStreaming({ headers: DAY_HEADERS });
    await pickModel(session, 'Vanto Auto');
    await typeAndSend(session, 'Summarise the quarterly energy figures');
    await waitIdle(session);
  });
  after(async () => {
    if (!session) return;
    await setStreaming({ headers: [] }).catch(() => {});
    await setLook(session, { language: 'en' }).catch(() => {});
    await windowSize(session, 'full').catch(() => {});
    await forgetEverything(session);
    await endApp(session);
  });

  for (const size of ['full', 'small']) {
    test(`every page of the View and Help menus, in both languages, ${size === 'full' ? 'at full screen' : 'at 900x600'}`, async () => {
      await windowSize(session, size);
      for (const [menu, item, path] of PAGES) {
        await fromMenu(session, menu, item);
        await waitFor(`${item} at ${path}`, async () => (await where(session)) === path);
        await settle(session);
        await checkBothLanguages(session, `${path.slice(1).replaceAll('/', '-')}-${size}`);
      }
    });
  }

  test('each report is looked at and exported through the save dialog', async () => {
    for (const [title, path, button, file] of REPORTS) {
      await goTo(session, '/reports');
      await openCard(session, title);
      await waitFor(path, async () => (await where(session)) === path);
      await settle(session);
      await checkBothLanguages(session, path.slice(1).replace('/', '-'));
      await clickButton(session, button);
      await saveAs(join(folder, file));
      await waitForText(session, `Saved to: ${join(folder, file)}`);
      assert.ok(readFileSync(join(folder, file)).length > 500, `${file} is nearly empty`);
    }
  });

  test('each log is looked at and exported as CSV', async () => {
    for (const [title, path, file] of LOGS) {
      await goTo(session, '/logs');
      await openCard(session, title);
      await waitFor(path, async () => (await where(session)) === path);
      await settle(session);
      await checkBothLanguages(session, path.slice(1).replace('/', '-'));
      await clickButton(session, 'Export CSV');
      await saveAs(join(folder, file));
      await waitFor(`${file} written`, () => existsSync(join(folder, file)));
      await sleep(200);
      assert.match(readFileSync(join(folder, file), 'utf8'), /^[a-z_]+(,[a-z_]+)+\n\S/, `${file} has no header line`);
    }
  });
});
