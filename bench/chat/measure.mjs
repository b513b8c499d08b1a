// Opening a 2,000-message conversation and streaming into it, in our host and
// in Chromium on the same page build. See README.md.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { Session } from '../../tests/e2e/lib/webdriver.js';
import { conversationMessages, streamPieces } from './conversation.mjs';
import { pageScript } from './pageScript.mjs';

const { TVK_CHAT_BENCH_APP: app, TVK_CHAT_BENCH_PAGE: page, TVK_CHAT_BENCH_SCRATCH: scratch } = process.env;
const runs = Number(process.env.TVK_BENCH_RUNS || 5);
const FRAME_MS = 16;
const OPEN_TARGET_MS = 300;

const messages = conversationMessages();
const pieces = streamPieces();
// A second conversation, opened after the first, shows what a warm page pays.
const second = conversationMessages(messages.length, 1000);
const args = [messages, pieces, messages[0].convId, second];

const children = new Set();
const killAll = () => {
  for (const child of children) {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {}
  }
};
process.on('exit', killAll);
process.on('SIGINT', () => process.exit(130));
process.on('SIGTERM', () => process.exit(143));

function launch(command, argv, env = {}) {
  // Its own process group, so its helpers end with it.
  const child = spawn(command, argv, { stdio: ['ignore', 'pipe', 'pipe'], detached: true, env: { ...process.env, ...env } });
  children.add(child);
  child.on('exit', () => children.delete(child));
  let err = '';
  child.stderr.on('data', (d) => (err = (err + d).slice(-4000)));
  child.stdout.resume();
  child.errText = () => err;
  return child;
}

async function stop(child) {
  if (!child || child.exitCode !== null) return;
  try {
    process.kill(-child.pid, 'SIGTERM');
  } catch {}
  const ended = new Promise((r) => child.once('exit', r));
  if (await Promise.race([ended.then(() => true), sleep(3000)])) return;
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {}
  await ended;
}

async function waitFor(what, probe, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      const v = await probe();
      if (v) return v;
    } catch {}
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// The page build over loopback for Chromium; our host serves its embedded copy.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml', '.woff2': 'font/woff2' };
const server = createServer((req, res) => {
  let file = join(page, normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)));
  if (!file.startsWith(page) || !statSync(file, { throwIfNoEntry: false })?.isFile()) file = join(page, 'index.html');
  res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
  res.end(readFileSync(file));
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const pageUrl = `http://127.0.0.1:${server.address().port}/`;

const freePort = () =>
  new Promise((resolve) => {
    const s = createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

async function runOurs() {
  const port = await freePort();
  const driver = launch('WebKitWebDriver', ['--host=127.0.0.1', `--port=${port}`]);
  try {
    const base = `http://127.0.0.1:${port}`;
    await waitFor('WebKitWebDriver', async () => (await fetch(`${base}/status`)).ok);
    const session = await Session.create(base, { alwaysMatch: { 'webkitgtk:browserOptions': { binary: app, args: ['--automation'] } } });
    await session.setTimeouts({ script: 300000 });
    await waitFor('the page and its bridge', () =>
      session.execute("return document.readyState === 'complete' && typeof window.__TVK_BRIDGE__ === 'object'"));
    const result = await session.executeAsync(pageScript, args);
    await Promise.race([session.delete().catch(() => {}), sleep(5000)]);
    return result;
  } finally {
    await stop(driver);
  }
}

async function runChromium() {
  const port = await freePort();
  const profile = mkdtempSync(join(scratch, 'chromium-'));
  const chromium = launch('chromium', [
    `--app=${pageUrl}`, '--no-sandbox', `--user-data-dir=${profile}`, '--disable-gpu', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--start-maximized',
    '--password-store=basic', `--remote-debugging-port=${port}`, '--remote-allow-origins=*',
  ]);
  try {
    const target = await waitFor('Chromium page target', async () => {
      const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
      return list.find((t) => t.type === 'page' && t.url.startsWith(pageUrl));
    });
    const ws = new WebSocket(target.webSocketDebuggerUrl);
    await new Promise((resolve, reject) => {
      ws.onopen = resolve;
      ws.onerror = reject;
    });
    let next = 1;
    const pending = new Map();
    ws.onmessage = (e) => {
      const m = JSON.parse(e.data);
      if (m.id && pending.has(m.id)) {
        pending.get(m.id)(m);
        pending.delete(m.id);
      }
    };
    const send = (method, params) =>
      new Promise((resolve) => {
        const id = next++;
        pending.set(id, resolve);
        ws.send(JSON.stringify({ id, method, params }));
      });
    await waitFor('the page and its bridge', async () => {
      const r = await send('Runtime.evaluate', {
        expression: "document.readyState === 'complete' && typeof window.__TVK_BRIDGE__ === 'object'",
        returnByValue: true,
      });
      return r.result?.result?.value === true;
    });
    const expression = `new Promise((resolve) => (function () { ${pageScript} }).apply(null, [...${JSON.stringify(args)}, resolve]))`;
    const r = await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    ws.close();
    if (r.result?.exceptionDetails) return { error: JSON.stringify(r.result.exceptionDetails) };
    return r.result.result.value;
  } finally {
    await stop(chromium);
    rmSync(profile, { recursive: true, force: true });
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(q * xs.length))];

const variants = { ours: runOurs, chromium: runChromium };
const names = Object.keys(variants);
const results = Object.fromEntries(names.map((n) => [n, []]));
for (let round = 0; round <= runs; round++) {
  const order = names.map((_, i) => names[(i + round) % names.length]);
  for (const name of order) {
    const r = await variants[name]();
    if (!r || r.error) throw new Error(`${name}: ${r?.error ?? 'no result'}`);
    const line = `open ${r.openMs.toFixed(1)} ms (${r.mounted} rows mounted), chunk cost median ${median(r.costs).toFixed(2)} / p99 ${quantile(r.costs, 0.99).toFixed(2)} / max ${Math.max(...r.costs).toFixed(2)} ms over ${r.costs.length} chunks, frame gap max ${Math.max(...r.gaps).toFixed(1)} ms`;
    console.error(`${round === 0 ? 'warm-up' : `run ${round}`}  ${name.padEnd(8)} ${line}`);
    // Diagnostics: the slowest chunks, by position in the stream.
    const slow = r.costs.map((c, i) => [c, i]).sort((a, b) => b[0] - a[0]).slice(0, 6);
    console.error(`         open phases (ms): ${JSON.stringify(r.phases)}; a second conversation opened in ${r.reopenMs.toFixed(1)} ms`);
    console.error(`         slowest chunks: ${slow.map(([c, i]) => `#${i} ${c.toFixed(1)} ms (render ${r.renderCosts[i].toFixed(1)})`).join(', ')}`);
    if (round > 0) results[name].push(r);
  }
}
server.close();

const summary = Object.fromEntries(
  names.map((n) => {
    const rs = results[n];
    return [n, {
      open: median(rs.map((r) => r.openMs)),
      chunkMedian: median(rs.map((r) => median(r.costs))),
      chunkP99: median(rs.map((r) => quantile(r.costs, 0.99))),
      chunkMax: Math.max(...rs.map((r) => Math.max(...r.costs))),
      over: rs.reduce((a, r) => a + r.costs.filter((c) => c > FRAME_MS).length, 0),
      chunks: rs.reduce((a, r) => a + r.costs.length, 0),
      mounted: median(rs.map((r) => r.mounted)),
    }];
  }),
);
console.log(`\n${messages.length} messages, ${pieces.length} streamed chunks; medians of ${runs} runs after a warm-up\n`);
console.log('| variant | open to 2nd frame (ms) | rows mounted | chunk cost median (ms) | chunk p99 (ms) | chunk max (ms) | chunks > 16 ms |');
console.log('|---|---:|---:|---:|---:|---:|---:|');
for (const n of names) {
  const s = summary[n];
  console.log(`| ${n} | ${s.open.toFixed(1)} | ${s.mounted} | ${s.chunkMedian.toFixed(2)} | ${s.chunkP99.toFixed(2)} | ${s.chunkMax.toFixed(2)} | ${s.over} of ${s.chunks} |`);
}
const ours = summary.ours;
const ratio = ours.open / summary.chromium.open;
const checks = [
  [`open ≤ ${OPEN_TARGET_MS} ms`, ours.open <= OPEN_TARGET_MS, `${ours.open.toFixed(1)} ms`],
  ['open ≤ 1.0× Chromium', ratio <= 1.0, `${ratio.toFixed(2)}×`],
  [`no chunk over ${FRAME_MS} ms`, ours.over === 0, `max ${ours.chunkMax.toFixed(2)} ms`],
];
console.log('');
for (const [what, ok, value] of checks) console.log(`${what}: ${value} — ${ok ? 'met' : 'NOT met'}`);
process.exit(checks.every(([, ok]) => ok) ? 0 : 1);
