// The sign-in, get-started and session pages in the real app, driven by
// clicks, against the stand-in's provider. The tests of this file build on
// each other: sign in, choose, restart, look for secrets, log out.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { endApp, forgetEverything, startApp, waitFor } from './lib/app.js';
import { standin } from './lib/standin.js';
import {
  buttonNamed,
  click,
  clickButton,
  keyringValue,
  pagePath,
  screenshot,
  settingOf,
  TOKEN_KEYS,
  waitForPath,
  waitForText,
} from './lib/ui.js';

const PRODUCT_KEY = 'tvk_e2e_product_key_6c1f0b7e9a2d4f38';
const scratch = process.env.TVK_E2E_SCRATCH;

// Every file under a folder, the keyring's own files left out: they are the
// credential store itself.
function filesUnder(dir) {
  const out = [];
  let entries = [];
  try {
    entries = readdirSync(dir, { withFileTypes: true });
  } catch {
    return out;
  }
  for (const entry of entries) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== 'keyrings') out.push(...filesUnder(path));
    } else if (entry.isFile()) out.push(path);
  }
  return out;
}

// Where a secret shows in clear: as UTF-8 (database, logs) or as UTF-16
// (the web view's local storage keeps its values so).
function exposures(secrets, dirs) {
  const found = [];
  for (const file of dirs.flatMap(filesUnder)) {
    if (statSync(file).size > 200 * 1024 * 1024) continue;
    const bytes = readFileSync(file);
    for (const [name, value] of secrets) {
      if (bytes.includes(Buffer.from(value, 'utf8')) || bytes.includes(Buffer.from(value, 'utf16le'))) {
        found.push(`${name} in ${file}`);
      }
    }
  }
  return found;
}

describe('sign-in and session pages', () => {
  let session;
  const seen = new Map();
  const remember = async () => {
    for (const key of [...TOKEN_KEYS, 'VANTO_API_KEY']) {
      const value = await keyringValue(key);
      if (value) seen.set(`${key} ${seen.size}`, value);
    }
  };

  before(async () => {
    await standin.reset();
    await standin.resetSignin();
    await standin.configureSignin({ vantoKey: PRODUCT_KEY });
    session = await startApp();
  });
  after(async () => {
    if (!session) return;
    await forgetEverything(session);
    await endApp(session);
  });

  test('from /onboarding a browser sign-in completes and makes the token subject the current user', async () => {
    await waitForPath(session, '/onboarding');
    await screenshot('1-onboarding');
    await clickButton(session, 'Sign in with Quorlan');
    await waitForPath(session, '/welcome', { timeoutMs: 60000 });
    for (const key of TOKEN_KEYS) {
      const value = await keyringValue(key);
      assert.ok(value && value !== '__ENCRYPTED_IN_LS__', `${key} is not in the keyring itself: ${value}`);
    }
    const idToken = await keyringValue('ID_TOKEN');
    const claims = JSON.parse(Buffer.from(idToken.split('.')[1], 'base64url').toString('utf8'));
    assert.equal(claims.sub, (await standin.signin()).user.sub);
    assert.equal(await settingOf(session, 'USER_ID'), claims.sub);
    assert.equal(await settingOf(session, 'USER_EMAIL'), claims.email);
    await waitFor('the product key in the keyring', async () => (await keyringValue('VANTO_API_KEY')) === PRODUCT_KEY);
    await remember();
  });

  test('the get-started page sends the payment choice and leads on to /chat', async () => {
    await screenshot('3-get-started');
    await clickButton(session, 'Continue');
    await waitForPath(session, '/chat');
    const put = (await standin.requests()).find((r) => r.method === 'PUT' && r.path === '/api/me/customer-type');
    assert.ok(put, 'no payment choice was sent');
    assert.deepEqual(JSON.parse(put.body), { customer_type: 'credit' });
    assert.equal(put.status, 200);
    assert.equal((await standin.signin()).user.customerType, 'credit');
  });

  test('a restart after sign-in goes straight in, with the welcome-back notice', async () => {
    await endApp(session);
    session = undefined;
    session = await startApp();
    await waitForText(session, 'Welcome back', { timeoutMs: 4000 });
    assert.equal(await pagePath(session), '/chat');
    await remember();
  });

  test('no token or product key is in clear under the app data and configuration folders', () => {
    assert.ok(seen.size >= 4, `too few secrets to look for: ${[...seen.keys()]}`);
    const dirs = ['data', 'config', 'cache', 'state', 'home'].map((d) => join(scratch, d));
    assert.ok(filesUnder(join(scratch, 'config')).some((f) => f.endsWith('tvk.db')), 'the database was not found');
    // The same search finds what the page keeps in clear on purpose, so it reaches local storage.
    assert.notDeepEqual(exposures(new Map([['trace', 'handleSignIn FINALLY']]), dirs), [], 'the search misses local storage');
    assert.deepEqual(exposures(seen, dirs), []);
  });

  test('logout asks first, then removes the tokens and returns to /onboarding', async () => {
    await clickButton(session, 'Log out');
    await waitForText(session, 'Log out?');
    await screenshot('4-logout-confirm');
    await click(session, buttonNamed('Log out', '//*[@role="dialog"]'));
    await waitForPath(session, '/onboarding');
    for (const key of [...TOKEN_KEYS, 'VANTO_API_KEY']) assert.equal(await keyringValue(key), '', `${key} is still stored`);
    await waitForText(session, 'Sign in with Quorlan');
  });
});
