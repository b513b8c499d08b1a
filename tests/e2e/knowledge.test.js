// The knowledge base in the real app: files chosen in the native dialog
// (text, a scanned PDF, control bytes, a 350-page PDF), and a pinned document
// that survives a restart and reaches the next chat request.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { endApp, forgetEverything, run, startApp, waitFor } from './lib/app.js';
import { pickModel, screenshot, signedInOnChat, streamedRequests, typeAndSend, waitIdle } from './lib/chat.js';
import { numberedPdf, scannedPdf } from './lib/pdf.js';
import { clickButton } from './lib/ui.js';

const MODEL = 'Vanto Auto';
const home = join(process.env.TVK_E2E_SCRATCH, 'home');

async function toKnowledge(session) {
  await session.execute(`history.pushState(null, '', '/knowledge'); dispatchEvent(new PopStateEvent('popstate'));`);
  await waitFor('the knowledge page', () =>
    session.execute(`return [...document.querySelectorAll('h1')].some((h) => h.textContent === 'Knowledge Base');`),
  );
}

const messageLine = (session) =>
  session.execute(`const el = document.querySelector('main [role=status]'); return el ? el.textContent : '';`);

const storedDocs = (session) =>
  session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__TVK_BRIDGE__.getDb()
       .then((db) => db.select('SELECT filename, content, pinned FROM knowledge_docs ORDER BY created_at'))
       .then(done, (e) => done(String(e)));`,
  );

const openDialog = () => run('xdotool', ['search', '--onlyvisible', '--name', '^Open$']).then(({ stdout }) => stdout.trim().split('\n')[0], () => null);

/** Clicks Upload and picks every file of `folder` in the native dialog. */
async function uploadFolder(session, folder) {
  await clickButton(session, 'Upload Document');
  const dialog = await waitFor('the open dialog', openDialog);
  await run('xdotool', ['windowactivate', '--sync', dialog]);
  // Into the folder by its path (with a single file there, the entry
  // completes to that file and Return opens it), then every file shown.
  await run('xdotool', ['key', 'ctrl+l']);
  await run('xdotool', ['type', '--delay', '5', `${folder}/`]);
  await new Promise((r) => setTimeout(r, 500));
  await run('xdotool', ['key', 'Return']);
  await new Promise((r) => setTimeout(r, 700));
  if (await openDialog()) {
    await run('xdotool', ['key', 'ctrl+a']);
    await new Promise((r) => setTimeout(r, 300));
    await run('xdotool', ['key', 'Return']);
  }
  await waitFor('the dialog to close', async () => (await openDialog()) === null);
}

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
