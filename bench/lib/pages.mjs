// Runs one in-page measurement in our host (test-hooks build under
// WebKitWebDriver) and in Debian's Chromium on the same page build. Used by
// the page benchmarks (bench/chat, bench/long); see their README files.
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { Session } from '../../tests/e2e/lib/webdriver.js';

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

// User + system time, in ms, of a process and everything under it (Linux
// counts in 1/100 s); a process that ends meanwhile is left out.
export function treeCpuMs(pid) {
  const read = (path) => {
    try {
      return readFileSync(path, 'utf8');
    } catch {
      return '';
    }
  };
  const stat = read(`/proc/${pid}/stat`).split(') ')[1]?.split(' ');
  let ms = stat ? ((Number(stat[11]) + Number(stat[12])) * 1000) / 100 : 0;
  let tasks = [];
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {}
  for (const task of tasks)
    for (const child of read(`/proc/${pid}/task/${task}/children`).split(/\s+/).filter(Boolean)) ms += treeCpuMs(Number(child));
  return ms;
}

async function waitFor(what, probe, timeoutMs = 30000, everyMs = 50) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      const v = await probe();
      if (v) return v;
    } catch {}
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(everyMs);
  }
}

const freePort = () =>
  new Promise((resolve) => {
    const s = createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

/**
 * `{ ours, chromium, close }`: each variant runs `pageScript` (the body of a
 * WebDriver async script: `arguments` are `args`, then the reply callback) in
 * a fresh instance and returns its reply. Our host serves its embedded page;
 * Chromium loads the copy in `page` from a loopback static server. With
 * `poll`, our host's script is started and its reply fetched by polling, for
 * scripts that outlast one WebDriver call. An object reply gains `treeCpuMs`:
 * the CPU time the variant's whole process tree spent while the script ran.
 * `settleMs` lets the page finish starting up before the script. `env` is
 * added to our host's environment, `chromiumArgs` to Chromium's command line.
 */
export async function pageVariants({ app, page, scratch, pageScript, args, scriptTimeoutMs = 300000, poll = false, env = {}, chromiumArgs = [], settleMs = 0 }) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml', '.woff2': 'font/woff2' };
  const server = createServer((req, res) => {
    let file = join(page, normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)));
    if (!file.startsWith(page) || !statSync(file, { throwIfNoEntry: false })?.isFile()) file = join(page, 'index.html');
    res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const pageUrl = `http://127.0.0.1:${server.address().port}/`;

  async function ours() {
    const port = await freePort();
    const driver = launch('WebKitWebDriver', ['--host=127.0.0.1', `--port=${port}`], env);
    try {
      const base = `http://127.0.0.1:${port}`;
      await waitFor('WebKitWebDriver', async () => (await fetch(`${base}/status`)).ok);
      const session = await Session.create(base, { alwaysMatch: { 'webkitgtk:browserOptions': { binary: app, args: ['--automation'] } } });
      await session.setTimeouts({ script: scriptTimeoutMs });
      await waitFor('the page and its bridge', () =>
        session.execute("return document.readyState === 'complete' && typeof window.__TVK_BRIDGE__ === 'object'"));
      await sleep(settleMs);
      const cpuBefore = treeCpuMs(driver.pid);
      const result = poll ? await polled(session) : await session.executeAsync(pageScript, args);
      if (result && typeof result === 'object') result.treeCpuMs = treeCpuMs(driver.pid) - cpuBefore;
      await Promise.race([session.delete().catch(() => {}), sleep(5000)]);
      return result;
    } finally {
      await stop(driver);
    }
  }

  async function polled(session) {
    await session.execute(
      `window.__pageBenchReply = null; (function () { ${pageScript} }).apply(null, [...arguments, (r) => { window.__pageBenchReply = r; }]); return true;`,
      args,
    );
    return waitFor('the page script', () => session.execute('return window.__pageBenchReply'), scriptTimeoutMs, 1000);
  }

  async function chromium() {
    const port = await freePort();
    const profile = mkdtempSync(join(scratch, 'chromium-'));
    const browser = launch('chromium', [
      `--app=${pageUrl}`, '--no-sandbox', `--user-data-dir=${profile}`, '--disable-gpu', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync', '--start-maximized',
      '--password-store=basic', `--remote-debugging-port=${port}`, '--remote-allow-origins=*', ...chromiumArgs,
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
      await sleep(settleMs);
      const cpuBefore = treeCpuMs(browser.pid);
      const r = await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
      const cpuMs = treeCpuMs(browser.pid) - cpuBefore;
      ws.close();
      if (r.result?.exceptionDetails) return { error: JSON.stringify(r.result.exceptionDetails) };
      const value = r.result.result.value;
      if (value && typeof value === 'object') value.treeCpuMs = cpuMs;
      return value;
    } finally {
      await stop(browser);
      rmSync(profile, { recursive: true, force: true });
    }
  }

  return { ours, chromium, close: () => server.close() };
}

export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

export const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(q * xs.length))];

/**
 * Page-script text: `b` (the bridge handle), `frame()` (resolves at the next
 * animation frame with its time), `until(probe)` and `openChat()` (signed in
 * and on the chat page, as after a sign-in).
 */
export const pagePrelude = `
const b = window.__TVK_BRIDGE__;
const frame = () => new Promise((r) => requestAnimationFrame(() => r(performance.now())));
const until = async (probe, ms = 60000) => {
  const end = performance.now() + ms;
  while (!probe()) {
    if (performance.now() > end) throw new Error('timed out in the page');
    await new Promise((r) => setTimeout(r, 20));
  }
};
const openChat = async () => {
  await until(() => document.querySelector('h1'));
  b.settingsStore.setState({ isConnectedToQuorlan: true, welcomeCompleted: true });
  if (location.pathname !== '/chat') {
    history.pushState(null, '', '/chat');
    dispatchEvent(new PopStateEvent('popstate'));
  }
  await until(() => document.querySelector('[data-message-scroller]') && document.querySelector('textarea'));
};`;

/**
 * Runs `variants` (name → run function) once as a warm-up and then `runs`
 * rounds, each in a rotated order, so slow phases of the machine hit all of
 * them; `report(name, result, label)` sees every result. Returns the counted
 * results by name.
 */
export async function rounds(variants, runs, report) {
  const names = Object.keys(variants);
  const results = Object.fromEntries(names.map((n) => [n, []]));
  for (let round = 0; round <= runs; round++) {
    const order = names.map((_, i) => names[(i + round) % names.length]);
    for (const name of order) {
      const r = await variants[name]();
      if (!r || r.error) throw new Error(`${name}: ${r?.error ?? 'no result'}`);
      report(name, r, `${round === 0 ? 'warm-up' : `run ${round}`}  ${name.padEnd(8)}`);
      if (round > 0) results[name].push(r);
    }
  }
  return results;
}
