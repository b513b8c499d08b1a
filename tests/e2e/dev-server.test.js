// The test-hooks build started with TVK_DEV_SERVER loads its page from the
// development server on loopback port 1420 and gives that page the bridge.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';
import { after, before, test } from 'node:test';

import { launchDirectly, waitFor } from './lib/app.js';

const dist = new URL('../../ui/dist-e2e/', import.meta.url).pathname;
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };

// Reports to the server what a call through the bridge answered.
const PROBE = `<script type="module">
  const until = () => new Promise((r) => { const t = setInterval(() => { if (window.__TVK_BRIDGE__) { clearInterval(t); r(); } }, 50); });
  await until();
  const answer = await window.__TVK_BRIDGE__.invoke('get_install_locale', {}).then((v) => ({ ok: true, v }), (e) => ({ ok: false, e: String(e) }));
  await fetch('/probe', { method: 'POST', body: JSON.stringify({ origin: location.origin, answer }) });
</script>`;

let server;
let app;
const requests = [];
let probe = null;

before(async () => {
  server = createServer((req, res) => {
    requests.push(req.url);
    if (req.method === 'POST' && req.url === '/probe') {
      let body = '';
      req.on('data', (d) => (body += d));
      req.on('end', () => {
        probe = JSON.parse(body);
        res.end();
      });
      return;
    }
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    let file = join(dist, path);
    if (!file.startsWith(dist) || !extname(file)) file = join(dist, 'index.html');
    try {
      let body = readFileSync(file);
      if (file.endsWith('index.html')) body = body.toString().replace('</head>', `${PROBE}</head>`);
      res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(1420, '127.0.0.1', resolve));
});

after(async () => {
  if (app && app.child.exitCode === null) {
    app.child.kill();
    await app.exited;
  }
  await new Promise((resolve) => server.close(resolve));
});

test('the page comes from the development server and reaches the host', async () => {
  process.env.TVK_DEV_SERVER = '1';
  try {
    app = launchDirectly();
  } finally {
    delete process.env.TVK_DEV_SERVER;
  }
  await waitFor('the page to report back', () => probe, { timeoutMs: 30000 });
  assert.equal(probe.origin, 'http://127.0.0.1:1420');
  assert.equal(probe.answer.ok, true, JSON.stringify(probe.answer));
  assert.ok(requests.includes('/'), requests.join(' '));
});
