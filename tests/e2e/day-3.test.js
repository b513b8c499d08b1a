// A user's day, the evening: a document attached and pinned and a web page
// imported into the knowledge base, one lab run, the help centre searched
// and the help drawer opened with F1 on three pages; each page checked in
// both languages. The app runs under a driver whose host trusts the test
// page's CA, so the web import reaches a public address.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { forgetEverything, run, waitFor } from './lib/app.js';
import { pickModel, signedInOnChat, streamedRequests, typeAndSend, waitIdle } from './lib/chat.js';
import { checkBothLanguages, checkPage, fromMenu, goTo, setLook, where } from './lib/day.js';
import { messageLine, storedDocs, toKnowledge, uploadFolder } from './lib/knowledge.js';
import { chooseTest, cleanBilling, reply, runAndWait } from './lib/lab.js';
import { privateNetwork, servePublicPage } from './lib/publicpage.js';
import { standin } from './lib/standin.js';
import { clickButton, waitForPath } from './lib/ui.js';

const scratch = process.env.TVK_E2E_SCRATCH;
const ARTICLE = '<html><body><h1>Heat pumps</h1><p>A heat pump moves heat instead of making it.</p></body></html>';
const drawerTitle = (session) =>
  session.execute("const d = document.querySelector('[role=dialog][aria-modal=true] h2'); return d ? d.textContent : null;");

describe("a user's evening", { skip: !privateNetwork() && 'needs a private network namespace (unshare -rn)' }, () => {
  let page;
  let session;
  before(async () => {
    page = await servePublicPage(join(scratch, 'day-3-page'), ARTICLE);
    session = await signedInOnChat({ start: () => page.startApp() });
  });
  after(async () => {
    if (session) {
      await setLook(session, { language: 'en' }).catch(() => {});
      await session.executeAsync(
        `const done = arguments[arguments.length - 1];
         window.__TVK_BRIDGE__.getDb().then(async (db) => {
           await db.execute('DELETE FROM knowledge_docs');
           await db.execute('DELETE FROM lab_results');
         }).then(() => done(), () => done());`,
      ).catch(() => {});
      await forgetEverything(session).catch(() => {});
      await session.delete().catch(() => {});
    }
    await page?.stop();
  });

  test('a document is attached and pinned, a web page imported, and the pinned one reaches the chat', async () => {
    const folder = join(scratch, 'day-3-docs');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'boiler.txt'), 'The boiler service is booked for 14 March.\n');
    await toKnowledge(session);
    await checkBothLanguages(session, 'knowledge-empty');
    await uploadFolder(session, folder);
    await waitFor('the document stored', async () => (await storedDocs(session)).some((d) => d.filename === 'boiler.txt'));
    await session.click(await session.findElement('main li button[aria-label="Pin to context"]'));
    await waitFor('the pin stored', async () => (await storedDocs(session)).find((d) => d.filename === 'boiler.txt')?.pinned === 1);

    const field = await session.findElement('main input[type=text]');
    await session.sendKeys(field, `${page.origin}/heat-pumps`);
    await clickButton(session, 'Add URL');
    await waitFor('the web page stored', async () => (await storedDocs(session)).some((d) => d.filename === `${page.origin}/heat-pumps`), {
      timeoutMs: 30000,
    });
    const web = (await storedDocs(session)).find((d) => d.filename.endsWith('/heat-pumps'));
    assert.equal(web.content.trim(), 'Heat pumps A heat pump moves heat instead of making it.', await messageLine(session));
    await checkBothLanguages(session, 'knowledge-two-documents');

    await goTo(session, '/chat');
    await waitForPath(session, '/chat');
    await pickModel(session, 'Vanto Auto');
    await typeAndSend(session, 'When is the boiler service?');
    await waitIdle(session);
    const system = (await streamedRequests()).at(-1).json.messages.filter((m) => m.role === 'system').map((m) => m.content);
    assert.ok(system.some((m) => m.includes('[boiler.txt]\nThe boiler service is booked for 14 March.')), JSON.stringify(system));
  });

  test('one lab run passes and is shown with its verdict', async () => {
    await fromMenu(session, 'View', 'Lab');
    await waitForPath(session, '/lab');
    await waitFor('the lab tests', () => session.execute(`return !!document.querySelector('button[aria-label^="Run Test — "]')`));
    await checkBothLanguages(session, 'lab-fresh');
    await chooseTest(session, 'First-turn billing integrity');
    await standin.script([reply('OK', cleanBilling, { times: 1 })]);
    const status = await runAndWait(session, 'First-turn billing integrity');
    assert.match(status, /^Passed/);
    await checkBothLanguages(session, 'lab-passed');
  });

  test('the help centre finds an article; F1 opens the help of three pages', async () => {
    await fromMenu(session, 'Help', 'Help centre');
    await waitForPath(session, '/help');
    const titles = () => session.execute(`return [...document.querySelectorAll('section button[aria-expanded]')].map((b) => b.textContent.trim()).filter(Boolean)`);
    const all = await waitFor('the help articles', async () => ((await titles()).length >= 10 ? titles() : null));
    const search = await session.findElement('input[aria-label="Search help…"]');
    await session.sendKeys(search, 'Alt+L');
    const found = await waitFor('fewer articles', async () => {
      const now = await titles();
      return now.length > 0 && now.length < all.length && now;
    }).catch(async (e) => {
      throw new Error(`${e.message}: ${JSON.stringify(await titles())}`);
    });
    assert.ok(found.length >= 1, JSON.stringify(found));
    await checkBothLanguages(session, 'help-search');

    for (const path of ['/dashboard', '/knowledge', '/chat']) {
      await goTo(session, path);
      await waitFor(path, async () => (await where(session)) === path);
      await session.execute('document.activeElement?.blur()');
      await sleep(300);
      await run('xdotool', ['key', '--clearmodifiers', 'F1']);
      await waitFor(`the help drawer on ${path}`, () => drawerTitle(session));
      await checkBothLanguages(session, `help-drawer${path.replace('/', '-')}`);
      await run('xdotool', ['key', '--clearmodifiers', 'Escape']);
      await waitFor('the drawer to close', async () => (await drawerTitle(session)) === null);
    }
    await checkPage(session, 'chat-evening-en');
  });
});
