// Relay throughput: the same stream read by the floor (HTTP client + parser),
// by the host's relay code into a counting sink, and relayed through the real
// host to its page. See README.md.
import { execFile, spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';

import { Session } from '../../tests/e2e/lib/webdriver.js';
import { certificates } from '../lib/certs.mjs';

const run = promisify(execFile);
const env = process.env;
const binary = env.TVK_RELAY_APP;
const floor = env.TVK_RELAY_FLOOR;
const dir = env.TVK_RELAY_SCRATCH;
const runs = Number(env.TVK_RELAY_RUNS || 5);
const chunks = Number(env.TVK_RELAY_CHUNKS || 20000);
const mode = env.TVK_RELAY_WRITES || 'bulk';
const maxGrowthMiB = 2;
const url = 'https://api.quorlan.example/v1/chat/completions';
const here = new URL('.', import.meta.url).pathname;

const children = [];
function cleanup() {
  for (const child of children.reverse()) {
    // The driver's children are hosts it launched.
    try {
      for (const pid of readFileSync(`/proc/${child.pid}/task/${child.pid}/children`, 'utf8').split(/\s+/))
        if (pid) process.kill(Number(pid), 'SIGKILL');
    } catch {}
    child.kill('SIGKILL');
  }
}
process.on('exit', cleanup);
process.on('SIGINT', () => process.exit(130));
process.on('SIGTERM', () => process.exit(143));

function firstLine(child, what) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${what} did not start`)), 20000);
    createInterface({ input: child.stdout }).once('line', (line) => {
      clearTimeout(timer);
      resolve(line);
    });
    child.once('exit', (code) => reject(new Error(`${what} exited (${code})`)));
  });
}

async function waitFor(what, probe, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      if (await probe()) return;
    } catch {}
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

const files = await certificates(dir);
const server = spawn(process.execPath, [join(here, 'sse-server.mjs'), files.cert, files.key, String(chunks), mode],
  { stdio: ['pipe', 'pipe', 'inherit'] });
children.push(server);
const { port, bytes } = JSON.parse(await firstLine(server, 'the stream server'));
const address = `127.0.0.1:${port}`;

const driverPort = 20000 + Math.floor(Math.random() * 20000);
const driver = spawn('WebKitWebDriver', ['--host=127.0.0.1', `--port=${driverPort}`], {
  stdio: ['ignore', 'ignore', process.env.TVK_RELAY_DEBUG ? 'inherit' : 'ignore'],
  env: { ...env, TVK_STANDIN_ADDR: address, TVK_STANDIN_CA: files.ca },
});
children.push(driver);
const driverUrl = `http://127.0.0.1:${driverPort}`;
await waitFor('WebKitWebDriver', async () => (await fetch(`${driverUrl}/status`)).ok);

console.error('starting the host');
const session = await Session.create(driverUrl, {
  alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } },
});
await session.setTimeouts({ script: 60000 });
await waitFor('the page and its bridge', () =>
  session.execute("return document.readyState === 'complete' && typeof window.__TVK_BRIDGE__ === 'object'"));

async function runFloor(variant) {
  const args = [address, files.ca, url, ...(variant === 'relay code' ? ['relay'] : [])];
  const { stdout } = await run(floor, args, { timeout: 60000 });
  return JSON.parse(stdout);
}

// The page counts chunk events; on done it waits one frame, then reports the
// time since the headers event arrived.
const pageScript = `
  const reply = arguments[arguments.length - 1];
  const bridge = window.__TVK_BRIDGE__;
  let start = null, chunks = 0, error = '', stops = [];
  let first = 0, batches = 0, busy = 0, inBatch = false, doneAt = 0;
  const arrivals = [];
  const finish = (result) => { for (const stop of stops) stop(); reply(result); };
  Promise.all([
    bridge.listen('chat-stream-headers', () => { if (start === null) start = performance.now(); }),
    bridge.listen('chat-stream-chunk', () => {
      // Diagnostics: deliveries (one per batch) and the page's time inside them.
      if (chunks++ === 0) first = performance.now();
      if (!inBatch) {
        inBatch = true;
        batches++;
        const t = performance.now();
        arrivals.push(Math.round(t - start));
        queueMicrotask(() => { busy += performance.now() - t; inBatch = false; });
      }
    }),
    bridge.listen('chat-stream-error', (e) => { error = String(e.payload); }),
    bridge.listen('chat-stream-done', () => (doneAt = performance.now() - start, requestAnimationFrame(() =>
      finish({ chunks, error, ms: start === null ? -1 : performance.now() - start,
               batches, busyMs: busy, firstChunkMs: first - start, doneMs: doneAt, arrivals })))),
  ]).then((s) => {
    stops = s;
    return bridge.invoke('stream_chat_request', {
      req: { url: arguments[0], method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' },
    });
  }).catch((e) => finish({ chunks, error: String(e), ms: -1 }));`;

// User + system time of one process; Linux counts it in 1/100 s.
function cpuMs(pid) {
  const f = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return ((Number(f[11]) + Number(f[12])) * 1000) / 100;
}
function descendants(pid) {
  const out = [];
  // Threads and processes may end while we look.
  const read = (path) => { try { return readFileSync(path, 'utf8'); } catch { return ''; } };
  let tasks = [];
  try { tasks = readdirSync(`/proc/${pid}/task`); } catch {}
  for (const task of tasks) {
    for (const c of read(`/proc/${pid}/task/${task}/children`).split(/\s+/).filter(Boolean))
      out.push(Number(c), ...descendants(Number(c)));
  }
  return out;
}
function processCpu() {
  const cpu = {};
  for (const pid of descendants(driver.pid)) {
    try {
      const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      cpu[name] = (cpu[name] ?? 0) + cpuMs(pid);
    } catch {}
  }
  return cpu;
}

async function runPage() {
  const before = processCpu();
  const r = await session.executeAsync(pageScript, [url]);
  const after = processCpu();
  r.cpu = Object.entries(after).map(([k, v]) => `${k} ${Math.round(v - (before[k] ?? 0))}ms`).join(', ');
  return r;
}

console.error('page ready');
const variants = { floor: () => runFloor('floor'), 'relay code': () => runFloor('relay code'), 'page (ours)': runPage };
const names = Object.keys(variants);
const results = Object.fromEntries(names.map((n) => [n, []]));
const frameWaits = [];  // page: from the done event to its frame
for (let round = 0; round <= runs; round++) {
  // Rotated order, so a slow phase of the machine hits every variant.
  const order = names.map((_, i) => names[(i + round) % names.length]);
  for (const name of order) {
    const r = await variants[name]();
    if (r.chunks !== chunks || r.error || !(r.ms > 0))
      throw new Error(`${name}: ${chunks} chunks expected, got ${JSON.stringify(r)}`);
    const rate = chunks / (r.ms / 1000);
    if (round > 0) results[name].push(rate);
    if (round > 0 && r.doneMs !== undefined) frameWaits.push(r.ms - r.doneMs);
    console.error(`${round === 0 ? 'warm-up' : `run ${round}`}  ${name.padEnd(11)} ${r.ms.toFixed(1).padStart(8)} ms  ${Math.round(rate)} events/s` +
      (r.batches ? `  (${r.batches} deliveries, page busy ${r.busyMs.toFixed(0)} ms, first chunk at ${r.firstChunkMs.toFixed(0)} ms, done at ${r.doneMs.toFixed(0)} ms, deliveries at [${r.arrivals.join(' ')}]; CPU: ${r.cpu})` : ''));
  }
}
// Host memory over 20 more streams, after the runs above have warmed it up.
function hostRssKiB() {
  const host = descendants(driver.pid).find((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'app';
    } catch {
      return false;
    }
  });
  if (!host) throw new Error('the host process is gone');
  return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${host}/status`, 'utf8'))[1]);
}
// The first streams of a fresh host still grow its heaps to their working
// size (about 6 MiB over ten streams here, flat from then on); the target
// is about the streams after that, so a leak of any size per stream shows.
const warmStreams = 10;
const streams = 20;
async function stream(label) {
  const r = await runPage();
  if (r.chunks !== chunks || r.error) throw new Error(`${label}: ${chunks} chunks expected, got ${r.chunks} (${r.error})`);
}
const rssFresh = hostRssKiB();
for (let i = 0; i < warmStreams; i++) await stream(`warm-up stream ${i + 1}`);
const rssBefore = hostRssKiB();
for (let i = 0; i < streams; i++) {
  await stream(`memory stream ${i + 1}`);
  if ((i + 1) % 5 === 0) console.error(`host memory after ${i + 1} of ${streams} streams: ${(hostRssKiB() / 1024).toFixed(1)} MiB`);
}
const rssGrowthMiB = (hostRssKiB() - rssBefore) / 1024;
const warmGrowthMiB = (rssBefore - rssFresh) / 1024;

// The host quits as its window closes; whatever is left is ended on exit.
await Promise.race([session.delete().catch(() => {}), sleep(5000)]);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const floorRate = median(results.floor);
console.log(`\n${chunks} chunks, ${(bytes / 1e6).toFixed(2)} MB, server writes: ${mode}; medians of ${runs} runs after a warm-up\n`);
console.log('| variant | events/s (median) | ms per stream | × floor |');
console.log('|---|---:|---:|---:|');
for (const name of names) {
  const rate = median(results[name]);
  console.log(`| ${name} | ${Math.round(rate).toLocaleString('en')} | ${((chunks / rate) * 1000).toFixed(1)} | ${(rate / floorRate).toFixed(2)} |`);
}
// The frame the page waits for after done is a fixed cost the floor has no
// counterpart for; shown so that a short floor's ceiling is visible.
const frame = median(frameWaits);
const floorMs = (chunks / floorRate) * 1000;
console.log(`\npage's wait for its frame after done: ${frame.toFixed(1)} ms (median); ` +
  `with it, even a free relay would reach ${(floorMs / (floorMs + frame)).toFixed(2)} × floor`);
// For information only: one frame of the page's wait caps it.
const ratio = median(results['page (ours)']) / floorRate;
console.log(`\npage / floor = ${ratio.toFixed(2)} (for information)`);
const memoryMet = rssGrowthMiB <= maxGrowthMiB;
console.log(`host memory over ${warmStreams} warm-up streams: ${warmGrowthMiB >= 0 ? '+' : ''}${warmGrowthMiB.toFixed(1)} MiB (for information)`);
console.log(`host memory over ${streams} more streams: ${rssGrowthMiB >= 0 ? '+' : ''}${rssGrowthMiB.toFixed(1)} MiB ` +
  `(from ${(rssBefore / 1024).toFixed(0)} MiB; target ≤ ${maxGrowthMiB} MiB growth): ${memoryMet ? 'met' : 'NOT met'}`);
process.exit(memoryMet ? 0 : 1);
