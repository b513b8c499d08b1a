// The demo run as a newcomer meets it: sign-in opens Chromium at the
// stand-in's sign-in page, the person types the demo account shown there,
// the app signs in and chats with streamed answers; and tools/run-app.sh
// ends everything it started on Ctrl+C.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { endApp, forgetEverything, launchedHosts, run, startApp, waitFor } from './lib/app.js';
import { lastBubbleText, pickModel, screenshot, streamedRequests, typeAndSend, waitIdle } from './lib/chat.js';
import { standin } from './lib/standin.js';
import { clickButton, waitForPath } from './lib/ui.js';

const scratch = process.env.TVK_E2E_SCRATCH;
const repo = join(import.meta.dirname, '..', '..');
const browserDir = process.env.TVK_DEMO_BROWSER_DIR;
const DEMO_USER = 'test.user@quorlan.example';
const DEMO_PASSWORD = 'vanto-demo';
const SIGN_IN = 'Sign in with Quorlan';
// Where the sign-in button shows in the app's window, measured in the first test.
let signInAt;

const xdotool = async (...args) => (await run('xdotool', args, { timeout: 30000 })).stdout.trim();
const groupAlive = (group) => {
  try {
    process.kill(-group, 0);
    return true;
  } catch {
    return false;
  }
};

/** The first visible window whose title matches, waited for. */
const windowNamed = (pattern) =>
  waitFor(`a window named ${pattern}`, async () => (await xdotool('search', '--onlyvisible', '--name', pattern)).split('\n')[0], {
    timeoutMs: 30000,
    everyMs: 250,
  });

/** Ends the demo browser's process group and waits until it is gone. */
async function endBrowser() {
  let group;
  try {
    group = Number(readFileSync(join(browserDir, 'browser.pid'), 'utf8'));
  } catch {
    return;
  }
  if (groupAlive(group)) process.kill(-group, 'SIGTERM');
  await waitFor('the demo browser to end', () => !groupAlive(group), { timeoutMs: 15000 });
  rmSync(browserDir, { recursive: true, force: true });
}

describe('signing in to the demo run through Chromium', () => {
  let session;
  before(async () => {
    await standin.reset();
    await standin.resetSignin();
    await standin.configureSignin({ vantoKey: 'tvk_demo_product_key_for_the_stand_in' });
    // The run's launcher hands addresses to the demo browser from now on.
    writeFileSync(join(scratch, 'browser-demo'), '');
    session = await startApp();
  });
  after(async () => {
    rmSync(join(scratch, 'browser-demo'), { force: true });
    await endBrowser();
    if (!session) return;
    await forgetEverything(session);
    await endApp(session);
  });

  test('the person types the shown account into Chromium, lands in the app and chats', async () => {
    await waitForPath(session, '/onboarding');
    await screenshot('demo-1-onboarding');
    signInAt = await session.execute(
      `const b = [...document.querySelectorAll('button')].find((e) => e.textContent.trim() === arguments[0]);
       const r = b.getBoundingClientRect();
       return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`,
      [SIGN_IN],
    );
    await clickButton(session, SIGN_IN);

    const browser = await windowNamed('^Sign in - Chromium$');
    await xdotool('windowactivate', '--sync', browser);
    await screenshot('demo-2-sign-in-page');
    // A wrong password first: the page says so and keeps the person there.
    await xdotool('type', '--delay', '15', DEMO_USER);
    await xdotool('key', 'Tab');
    await xdotool('type', '--delay', '15', 'wrong password');
    await xdotool('key', 'Return');
    await waitFor('the refusal', async () => {
      const refused = (await standin.requests()).filter((r) => r.method === 'POST' && r.path.startsWith('/interaction/'));
      return refused.length === 1 && refused[0].status === 401;
    });
    await sleep(1000);
    await screenshot('demo-3-wrong-password');
    assert.equal(await pagePathOf(session), '/onboarding');

    // The refused page keeps the name and waits in the password field.
    await xdotool('type', '--delay', '15', DEMO_PASSWORD);
    await xdotool('key', 'Return');
    await waitForPath(session, '/welcome', { timeoutMs: 60000 });
    await sleep(1000);
    await screenshot('demo-4-signed-in');

    await clickButton(session, 'Continue');
    await waitForPath(session, '/chat');
    await waitFor('the models', () =>
      session.execute(`const s = document.querySelector('[data-testid="model-selector"]'); return s && !s.disabled;`),
    );
    await waitFor('the product key', () => session.execute('return window.__TVK_BRIDGE__.settingsStore.getState().vantoApiKey !== ""'));
    await pickModel(session, 'Vanto Auto');
    await waitFor('a usable model', () =>
      session.execute(
        `const m = window.__TVK_BRIDGE__.modelStore?.getState();
         const id = window.__TVK_BRIDGE__.chatStore.getState().selectedModelId;
         return !m || m.getDisplayableModels().some((e) => e.id === id && !e.disabledReason);`,
      ),
    ).catch(async (e) => {
      await screenshot('demo-5-no-usable-model');
      throw e;
    });
    await typeAndSend(session, 'Hello from the demo run');
    await waitIdle(session);
    await screenshot('demo-5-chat');
    const [request] = await streamedRequests();
    assert.ok(request, 'the gateway received no streamed request');
    assert.ok(JSON.stringify(request.json.messages).includes('Hello from the demo run'));
    assert.notEqual((await lastBubbleText(session)).trim(), '');
  });
});

const pagePathOf = (session) => session.execute('return location.pathname');

describe('tools/run-app.sh', () => {
  test('on Ctrl+C ends the stand-in, the app and the browser, each with its process group', async () => {
    await waitFor('no other host', () => launchedHosts().length === 0);
    const script = spawn(join(repo, 'tools', 'run-app.sh'), [], {
      // Its own group, as a terminal's foreground job: Ctrl+C reaches the script alone.
      detached: true,
      stdio: ['ignore', 'pipe', 'pipe'],
      env: { ...process.env, TVK_DEMO_BINARY: process.env.TVK_BINARY, TVK_DEMO_BROWSER_DIR: '' },
    });
    let output = '';
    script.stdout.on('data', (d) => (output += d));
    script.stderr.on('data', (d) => (output += d));
    const exited = new Promise((resolve) => script.on('exit', (code, signal) => resolve({ code, signal })));
    try {
      await waitFor('the demo hint', () => output.includes('vanto-demo'), { timeoutMs: 60000 }).catch((e) => {
        throw new Error(`${e.message}; the script said: ${output}`);
      });
      const app = await windowNamed('^Vanto Desktop Command$');
      // The person clicks "Sign in" until the browser shows (the page may still be loading).
      assert.ok(signInAt, 'the first test did not measure the sign-in button');
      await waitFor('the demo browser', async () => {
        if (descendants(script.pid).some(({ name }) => name === 'chromium')) return true;
        await xdotool('mousemove', '--window', app, String(signInAt[0]), String(signInAt[1]), 'click', '1');
        return false;
      }, { timeoutMs: 60000, everyMs: 3000 }).catch(async (e) => {
        await screenshot('demo-6-no-browser');
        throw new Error(`${e.message}; below the script: ${JSON.stringify(descendants(script.pid))}; it said: ${output}`);
      });
      await windowNamed('^Sign in - Chromium$');
      await screenshot('demo-6-run-app-browser');
      const started = descendants(script.pid);
      const groups = new Set(started.map(({ group }) => group));
      const appPid = Number(await xdotool('getwindowpid', app));
      const browser = started.find(({ name }) => name === 'chromium');
      assert.ok(browser, `no browser among ${JSON.stringify(started)}`);
      // Stand-in, app and browser: three groups besides the script's own.
      for (const pid of [appPid, browser.pid]) assert.notEqual(groupOf(pid), script.pid, `${pid} is in the script's group`);
      assert.ok(groups.size >= 3, `too few process groups: ${[...groups]}`);
      process.kill(-script.pid, 'SIGINT');
      assert.deepEqual(await exited, { code: 130, signal: null });
      for (const group of groups) assert.equal(groupAlive(group), false, `group ${group} outlived the script`);
      const left = started.filter(({ pid }) => existsSync(`/proc/${pid}`));
      assert.deepEqual(left, [], 'processes outlived the script');
    } finally {
      // On a failure above: the script's own clean-up first, then whatever is left.
      const seen = new Set([script.pid, ...descendants(script.pid).map(({ group }) => group)]);
      if (script.exitCode === null) {
        process.kill(-script.pid, 'SIGINT');
        await Promise.race([exited, sleep(10000)]);
      }
      for (const group of seen) if (groupAlive(group)) process.kill(-group, 'SIGKILL');
    }
    assert.match(output, /sign in as test\.user@quorlan\.example with the password vanto-demo/);
  });
});

const stat = (pid) => readFileSync(`/proc/${pid}/stat`, 'utf8');
const groupOf = (pid) => Number(stat(pid).split(') ')[1].split(' ')[2]);

/** Every process below `pid`, with its name and process group. */
function descendants(pid) {
  let children = [];
  try {
    // Any thread may have started a child (the app launches from its workers).
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      children.push(...readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').split(/\s+/).filter(Boolean).map(Number));
    }
  } catch {
    // The process or one of its threads ended meanwhile.
  }
  return children.flatMap(describeProcess);
}

function describeProcess(child) {
  try {
    const name = stat(child).split(' (')[1].split(') ')[0];
    return [{ pid: child, name, group: groupOf(child) }, ...descendants(child)];
  } catch {
    return [];
  }
}
