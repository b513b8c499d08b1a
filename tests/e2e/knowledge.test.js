// The knowledge base in the real app: files chosen in the native dialog
// (text, a scanned PDF, control bytes, a 350-page PDF), a pinned document
// that survives a restart and reaches the next chat request, and a web page
// fetched from a public address.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { endApp, forgetEverything, startApp, waitFor } from './lib/app.js';
import { pickModel, screenshot, signedInOnChat, streamedRequests, typeAndSend, waitIdle } from './lib/chat.js';
import { numberedPdf, scannedPdf } from './lib/pdf.js';
import { clickButton } from './lib/ui.js';
import { messageLine, storedDocs, toKnowledge, uploadFolder } from './lib/knowledge.js';
import { privateNetwork, servePublicPage } from './lib/publicpage.js';

const MODEL = 'Vanto Auto';
const home = join(process.env.TVK_E2E_SCRATCH, 'home');

describe('knowledge base', () => {
  let session;
  before(async () => {
    session = await signedInOnChat();
    await toKnowledge(session);
  });
  after(async () => {
    if (!session) return;
    await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__TVK_BRIDGE__.getDb().then((db) => db.execute('DELETE FROM knowledge_docs')).then(() => done(), () => done());`,
    );
    await forgetEverything(session);
    await endApp(session);
  });

  test('imports a text file and refuses a scanned PDF and a file of control bytes', async () => {
    const folder = join(home, 'kb-mixed');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'a.txt'), 'Reference: the blue door code is 4711.\n');
    writeFileSync(join(folder, 'b.pdf'), scannedPdf());
    writeFileSync(join(folder, 'c.log'), Buffer.from(Array.from({ length: 400 }, (_, i) => (i % 3 === 0 ? 65 : i % 7))));
    await uploadFolder(session, folder);
    const shown = await waitFor('the upload result', async () => (await messageLine(session)) || null, { timeoutMs: 30000 });
    assert.equal(
      shown,
      [
        '1 uploaded, 2 failed:',
        'b.pdf: No text could be extracted. This PDF is likely a scan — OCR is not supported.',
        'c.log: Could not read file',
      ].join('\n'),
    );
    assert.deepEqual(await storedDocs(session), [{ filename: 'a.txt', content: 'Reference: the blue door code is 4711.\n', pinned: 0 }]);
    await screenshot('knowledge-mixed-upload');
  });

  test('reads 300 pages of a 350-page PDF and says so', { timeout: 120000 }, async () => {
    const folder = join(home, 'kb-long');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'long.pdf'), numberedPdf(350, 5));
    await uploadFolder(session, folder);
    const doc = await waitFor('the PDF stored', async () => (await storedDocs(session)).find((d) => d.filename === 'long.pdf'), {
      timeoutMs: 90000,
    });
    assert.equal(await messageLine(session), '');
    assert.ok(doc.content.startsWith('Page 1 line 1 of the numbered test document. Page 1 line 2'), doc.content.slice(0, 80));
    assert.ok(doc.content.includes('Page 300 line 5 of the numbered test document.'));
    assert.ok(!doc.content.includes('Page 301 '));
    assert.ok(doc.content.endsWith('\n\n[Extraction truncated at 300 pages; source PDF has more.]'));
  });

  test('a pinned document survives a restart and reaches the next chat request', { timeout: 180000 }, async () => {
    await waitFor('the text document on the page', () =>
      session.execute(`return [...document.querySelectorAll('main li button')].some((b) => b.textContent === 'a.txt');`),
    );
    // Pin a.txt (the oldest row, last in the list).
    await session.execute(
      `const rows = [...document.querySelectorAll('main li')];
       const row = rows.find((li) => li.querySelector('button').textContent === 'a.txt');
       row.querySelector('button[aria-label="Pin to context"]').setAttribute('data-e2e-pin', '1');`,
    );
    await session.click(await session.findElement('[data-e2e-pin="1"]'));
    await waitFor('the pin stored', async () => (await storedDocs(session)).find((d) => d.filename === 'a.txt')?.pinned === 1);
    await screenshot('knowledge-pinned');

    await endApp(session);
    session = await startApp();
    await session.setTimeouts({ script: 60000 });
    await waitFor('the chat page with its models', () =>
      session.execute(
        `const s = document.querySelector('[data-testid="model-selector"]');
         return location.pathname === '/chat' && !!document.querySelector('textarea') && s && !s.disabled;`,
      ),
    );
    await pickModel(session, MODEL);
    await typeAndSend(session, 'What is the door code?');
    await waitIdle(session);
    const request = (await streamedRequests()).at(-1);
    const system = request.json.messages.filter((m) => m.role === 'system').map((m) => m.content);
    assert.ok(
      system.includes('Use the following reference documents as context:\n\n[a.txt]\nReference: the blue door code is 4711.\n'),
      JSON.stringify(system),
    );
    await toKnowledge(session);
  });
});

describe('web import', { skip: !privateNetwork() && 'needs a private network namespace (unshare -rn)' }, () => {
  let page;
  let session;

  before(async () => {
    const long = `<html><head><style>p{color:red}</style><script>alert(1)</script></head><body><h1>Fish &amp; chips</h1><p>${'word '.repeat(12_000)}</p></body></html>`;
    page = await servePublicPage(join(process.env.TVK_E2E_SCRATCH, 'public-page'), long);
    session = await page.startApp();
    // Past the frame's guard as a signed-in user, without the sign-in round trip.
    await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const b = window.__TVK_BRIDGE__;
       b.getDb().then((db) => db.execute("UPDATE settings SET value = 'web-user' WHERE key = 'USER_ID'")).then(() => {
         b.settingsStore.setState({ isConnectedToQuorlan: true, welcomeCompleted: true });
         done(null);
       }, (e) => done(String(e)));`,
    );
    await toKnowledge(session);
  });

  after(async () => {
    if (session) {
      await session.executeAsync(
        `const done = arguments[arguments.length - 1];
         window.__TVK_BRIDGE__.getDb().then(async (db) => {
           await db.execute("DELETE FROM knowledge_docs WHERE user_id = 'web-user'");
           await db.execute("UPDATE settings SET value = '' WHERE key = 'USER_ID'");
         }).then(() => done(), () => done());
         localStorage.clear();`,
      ).catch(() => {});
      await session.delete().catch(() => {});
    }
    await page?.stop();
  });

  const addAddress = async (url) => {
    const field = await session.findElement('main input[type=text]');
    // Ctrl+A, Backspace, then the address, as typed.
    await session.sendKeys(field, '\uE009a\uE009\uE003');
    await session.sendKeys(field, url);
    await clickButton(session, 'Add URL');
    return waitFor('the fetch to end', async () => {
      const busy = await session.execute(`return [...document.querySelectorAll('main button')].some((b) => b.textContent === 'Fetching...');`);
      return busy ? null : { message: await messageLine(session), field: await session.execute(`return document.querySelector('main input[type=text]').value`) };
    }, { timeoutMs: 30000 });
  };

  test('keeps 50,000 characters of a longer public page, its entities decoded', async () => {
    const url = `${page.origin}/article`;
    assert.deepEqual(await addAddress(url), { message: 'Content was truncated to 50,000 characters', field: '' });
    const docs = await session.execute('return window.__TVK_BRIDGE__.knowledgeStore.getState().documents');
    assert.equal(docs.length, 1);
    assert.equal(docs[0].filename, url);
    assert.equal(docs[0].content.length, 50_000);
    assert.ok(docs[0].content.startsWith('Fish & chips word word'), docs[0].content.slice(0, 40));
    assert.ok(!docs[0].content.includes('alert') && !docs[0].content.includes('color'));
  });

  test('refuses a local address with the host’s text', async () => {
    assert.deepEqual(await addAddress('https://127.0.0.1:8443/article'), {
      message: 'Failed to fetch URL: URL must be a public https address (no localhost, no private IPs)',
      field: 'https://127.0.0.1:8443/article',
    });
  });
});
