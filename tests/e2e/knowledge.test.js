// The knowledge base in the real app: files chosen in the native dialog
// (text, a scanned PDF, control bytes, a 350-page PDF), a pinned document
// that survives a restart and reaches the next chat request, and a web page
// fetched from a public address.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { binary, endApp, forgetEverything, launchedHosts, run, startApp, waitFor } from './lib/app.js';
import { pickModel, screenshot, signedInOnChat, streamedRequests, typeAndSend, waitIdle } from './lib/chat.js';
import { numberedPdf, scannedPdf } from './lib/pdf.js';
import { clickButton } from './lib/ui.js';
import { Session } from './lib/webdriver.js';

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

// A web page at a public-range test address inside this run's own network
// namespace, over TLS from a test CA that only this test's host trusts (its
// own mount namespace puts a bundle with that CA where libcurl looks). The
// host's public-address guard stays as it is.
const PUBLIC_ADDRESS = '203.0.113.7';
const SYSTEM_BUNDLE = '/etc/ssl/certs/ca-certificates.crt';
// A namespace of our own has loopback as its only link; adding an address
// anywhere else would change the machine's network.
const privateNetwork = () => {
  try {
    const links = execFileSync('ip', ['-o', 'link', 'show'], { encoding: 'utf8' }).trim().split('\n');
    return links.length === 1 && /^\d+: lo:/.test(links[0]);
  } catch {
    return false;
  }
};

describe('web import', { skip: !privateNetwork() && 'needs a private network namespace (unshare -rn)' }, () => {
  const dir = join(process.env.TVK_E2E_SCRATCH, 'public-page');
  let server;
  let driver;
  let session;
  const openssl = (...args) => run('openssl', args);

  before(async () => {
    mkdirSync(dir, { recursive: true });
    await run('ip', ['addr', 'add', `${PUBLIC_ADDRESS}/32`, 'dev', 'lo']);
    await openssl('req', '-x509', '-new', '-nodes', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1',
      '-keyout', join(dir, 'ca.key'), '-out', join(dir, 'ca.pem'), '-days', '2', '-subj', '/CN=knowledge test CA',
      '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign');
    writeFileSync(join(dir, 'ext'), `basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=IP:${PUBLIC_ADDRESS},IP:127.0.0.1\n`);
    await openssl('req', '-new', '-nodes', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1',
      '-keyout', join(dir, 'key.pem'), '-out', join(dir, 'csr.pem'), '-subj', '/CN=public page');
    await openssl('x509', '-req', '-in', join(dir, 'csr.pem'), '-CA', join(dir, 'ca.pem'), '-CAkey', join(dir, 'ca.key'),
      '-CAcreateserial', '-days', '2', '-extfile', join(dir, 'ext'), '-out', join(dir, 'cert.pem'));
    writeFileSync(join(dir, 'bundle.pem'), readFileSync(SYSTEM_BUNDLE, 'utf8') + readFileSync(join(dir, 'ca.pem'), 'utf8'));

    const long = `<html><head><style>p{color:red}</style><script>alert(1)</script></head><body><h1>Fish &amp; chips</h1><p>${'word '.repeat(12_000)}</p></body></html>`;
    server = createServer({ key: readFileSync(join(dir, 'key.pem')), cert: readFileSync(join(dir, 'cert.pem')) }, (req, res) => {
      res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      res.end(long);
    });
    await new Promise((resolve) => server.listen(8443, '0.0.0.0', resolve));

    // A driver of our own, in a mount namespace where the bundle holds the test CA.
    const port = 20000 + Math.floor(Math.random() * 20000);
    driver = spawn('unshare', ['-m', 'sh', '-c', `mount --bind "$0" ${SYSTEM_BUNDLE} && exec WebKitWebDriver --host=127.0.0.1 --port=$1`,
      join(dir, 'bundle.pem'), String(port)], { stdio: 'ignore', detached: true });
    const base = `http://127.0.0.1:${port}`;
    await waitFor('the second driver', async () => (await fetch(`${base}/status`).catch(() => null))?.ok);
    await waitFor('the previous host to exit', () => launchedHosts().length === 0);
    session = await Session.create(base, { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } });
    await session.setTimeouts({ script: 60000 });
    await waitFor('the page and its bridge', () =>
      session.execute("return document.readyState === 'complete' && typeof window.__TVK_BRIDGE__ === 'object' && !!document.querySelector('h1')"),
    );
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
    // The host this driver started ends with its session.
    const hosts = () => {
      try {
        const tasks = readdirSync(`/proc/${driver.pid}/task`);
        return tasks.map((t) => readFileSync(`/proc/${driver.pid}/task/${t}/children`, 'utf8').trim()).join('');
      } catch {
        return '';
      }
    };
    if (driver) await waitFor('the web-import host to exit', () => hosts() === '', { timeoutMs: 10000 }).catch(() => {});
    if (driver) {
      try {
        process.kill(-driver.pid, 'SIGTERM');
      } catch {}
    }
    server?.close();
    await run('ip', ['addr', 'del', `${PUBLIC_ADDRESS}/32`, 'dev', 'lo']).catch(() => {});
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
    const url = `https://${PUBLIC_ADDRESS}:8443/article`;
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
