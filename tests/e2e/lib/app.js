// Starting and ending the real host, through WebKitWebDriver or directly.
import { execFile, spawn } from 'node:child_process';
import { readFileSync, readlinkSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';

import { Session } from './webdriver.js';

export const binary = required('TVK_BINARY');
const driverUrl = required('TVK_WEBDRIVER_URL');
const driverPid = Number(required('TVK_WEBDRIVER_PID'));

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: start the tests with tests/e2e/run.sh`);
  return value;
}

const execFileAsync = promisify(execFile);

// A tool that hangs (an X client waiting on the server, say) fails its test
// within a minute instead of holding the file until the run's time-out.
export const run = (file, args = [], options = {}) => {
  if (process.env.TVK_WD_TRACE === '1') console.error(`[run ${new Date().toISOString()}] ${file} ${args.join(' ').slice(0, 120)}`);
  return execFileAsync(file, args, { timeout: 60000, killSignal: 'SIGKILL', ...options });
};

export async function waitFor(what, probe, { timeoutMs = 20000, everyMs = 50 } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (e) {
      last = e;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ''}`);
    await sleep(everyMs);
  }
}

// Host processes WebKitWebDriver launched and that are still alive.
export function launchedHosts() {
  let children = [];
  try {
    children = readFileSync(`/proc/${driverPid}/task/${driverPid}/children`, 'utf8').split(/\s+/).filter(Boolean);
  } catch {
    return [];
  }
  return children.filter((pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`) === binary && !isZombie(pid);
    } catch {
      return false;
    }
  });
}

function isZombie(pid) {
  return /^State:\s+Z/m.test(readFileSync(`/proc/${pid}/status`, 'utf8'));
}

// Removes what a test stored for the page (secrets, local storage), so the
// next test file starts as a new user would.
export function forgetEverything(session) {
  return session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const b = window.__TVK_BRIDGE__;
     (async () => {
       for (const key of ['AUTH_TOKEN', 'REFRESH_TOKEN', 'ID_TOKEN', 'VANTO_API_KEY', 'CREDENTIAL_ENC_KEY']) {
         await b.invoke('delete_credential', { key }).catch(() => {});
       }
       const db = await b.getDb();
       // The next file starts with no queued writes and no chat history.
       for (const table of ['outbox', 'messages', 'conversations']) await db.execute('DELETE FROM ' + table);
       localStorage.clear();
       sessionStorage.clear();
     })().then(() => done(null), (e) => done(String(e)));`,
  );
}

// Ends every host the driver started, at once and without warning.
export function killHosts() {
  for (const pid of launchedHosts()) process.kill(Number(pid), 'SIGKILL');
  return waitFor('the killed hosts to be gone', () => launchedHosts().length === 0);
}

// Starts the host under automation and waits until the page and its bridge are up.
export async function startApp() {
  // A second instance would hand over to the first and exit at once.
  await waitFor('the previous host to exit', () => launchedHosts().length === 0);
  const session = await Session.create(driverUrl, {
    alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } },
  });
  await session.setTimeouts({ script: 20000 });
  await waitFor('the page and its bridge', () =>
    session.execute(
      "return document.readyState === 'complete' && typeof window.__TVK_BRIDGE__ === 'object' && !!document.querySelector('h1')",
    ),
  );
  return session;
}

// Ends the session and waits for its host process to be gone. A host that
// outlives its session is ended here, so that the next test can start one.
export async function endApp(session) {
  try {
    await session.delete().catch((e) => {
      // The host quits as its last window closes, which can beat the
      // driver's reply to its own close request.
      if (e.error !== 'no such window') throw e;
    });
    await waitFor('the host to exit after its session ended', () => launchedHosts().length === 0, {
      timeoutMs: 10000,
    });
  } catch (e) {
    for (const pid of launchedHosts()) process.kill(Number(pid), 'SIGKILL');
    throw e;
  }
}

// Runs `invoke(cmd, args)` in the page and reports how it settled.
export function invoke(session, cmd, args) {
  return session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__TVK_BRIDGE__.invoke(arguments[0], arguments[1]).then(
       (value) => done({ ok: true, value: value === undefined ? null : value }),
       (error) => done({ ok: false, error }));`,
    [cmd, args],
  );
}

// Starts the host outside WebDriver, as a user would, and keeps its exit status.
export function launchDirectly(args = []) {
  const child = spawn(binary, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal, stderr })));
  return { child, exited };
}

// The host's visible top-level X window.
export async function windowOf(pid) {
  const { stdout } = await run('xdotool', ['search', '--sync', '--onlyvisible', '--pid', String(pid)], {
    timeout: 20000,
  });
  return stdout.trim().split('\n')[0];
}

export async function xprop(window, ...properties) {
  const { stdout } = await run('xprop', ['-id', window, ...properties]);
  return stdout;
}
