// Sign-ins from the page that must fail, and fail visibly, storing nothing.
import assert from 'node:assert/strict';
import { createConnection, createServer } from 'node:net';
import { after, afterEach, before, describe, test } from 'node:test';

import { endApp, forgetEverything, startApp, waitFor } from './lib/app.js';
import { standin } from './lib/standin.js';
import {
  alertText,
  browserArgs,
  click,
  clickButton,
  keyringValue,
  pagePath,
  screenshot,
  TOKEN_KEYS,
  waitForText,
} from './lib/ui.js';

const LOOPBACK_PORT = 19847;

function listenerIsOpen() {
  return new Promise((resolve) => {
    const socket = createConnection({ host: '127.0.0.1', port: LOOPBACK_PORT });
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

// The trace panel's text, the panel opened first when it is closed.
async function traceText(session) {
  const open = () => session.execute("return !!document.querySelector('pre')");
  if (!(await open())) await click(session, '//button[contains(normalize-space(), "signin-trace (")]');
  return waitFor('the trace panel', () => session.execute("const el = document.querySelector('pre'); return el && el.textContent;"));
}

async function nothingStored() {
  for (const key of TOKEN_KEYS) assert.equal(await keyringValue(key), '', `${key} was stored`);
}

describe('refused sign-ins', () => {
  let session;
  before(async () => {
    await standin.reset();
    await standin.resetSignin();
    session = await startApp();
  });
  afterEach(() => browserArgs([]));
  after(async () => {
    if (!session) return;
    await forgetEverything(session);
    await endApp(session);
  });

  test('a callback with a changed state shows the state error and stores nothing', async () => {
    browserArgs(['--set', `state=${'0'.repeat(64)}`]);
    await clickButton(session, 'Sign in with Quorlan');
    assert.equal(await alertText(session, { timeoutMs: 60000 }), 'The sign-in response did not match this request. Please start again.');
    assert.equal(await pagePath(session), '/onboarding');
    await nothingStored();
  });

  test('an iss of another host shows the sign-in error and the issuer in the trace', async () => {
    browserArgs(['--set', 'iss=https://evil.example']);
    await clickButton(session, 'Sign in with Quorlan');
    await waitFor('the issuer error', async () => (await alertText(session)) === 'Sign-in failed. Please try again.', { timeoutMs: 60000 });
    assert.match(await traceText(session), /OIDC issuer mismatch \(got "evil\.example", expected "[^"]+"\), aborting/);
    await nothingStored();
  });

  test('cancel during the wait ends it within a second', async () => {
    browserArgs(['--stay']);
    await clickButton(session, 'Sign in with Quorlan');
    await waitForText(session, 'Waiting for sign-in to complete…');
    await waitFor('the loopback listener', listenerIsOpen);
    await screenshot('2-awaiting');
    const started = Date.now();
    await clickButton(session, 'Cancel sign-in');
    await waitFor('the listener to close', async () => !(await listenerIsOpen()), { timeoutMs: 1000, everyMs: 20 });
    await waitFor('the cancelled sign-in to end', async () => (await alertText(session)) === 'Sign-in failed. Please try again.', {
      timeoutMs: 1000,
      everyMs: 20,
    });
    assert.ok(Date.now() - started < 1000, `cancel took ${Date.now() - started} ms`);
    await nothingStored();
  });

  test('a loopback port already taken shows the bind failure on the page', async () => {
    const blocker = createServer();
    await new Promise((resolve, reject) => blocker.once('error', reject).listen(LOOPBACK_PORT, '127.0.0.1', resolve));
    try {
      await clickButton(session, 'Sign in with Quorlan');
      // The trace is cleared when a sign-in starts, so the line is this attempt's.
      await waitFor('the bind failure in the trace', async () =>
        (await traceText(session)).includes('CATCH: Failed to bind 127.0.0.1:19847: Address already in use (os error 98)'),
      );
      assert.equal(await alertText(session), 'Sign-in failed. Please try again.');
    } finally {
      await new Promise((resolve) => blocker.close(resolve));
    }
    await nothingStored();
  });
});
