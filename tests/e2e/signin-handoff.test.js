// A sign-in completed in the browser comes back as a deep link to the
// running app; the app asks before it redeems the code.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { binary, endApp, forgetEverything, launchDirectly, run, startApp } from './lib/app.js';
import { standin } from './lib/standin.js';
import { clickButton, keyringValue, pagePath, screenshot, settingOf, TOKEN_KEYS, waitForPath, waitForText } from './lib/ui.js';

describe('hand-off sign-in by deep link', () => {
  let session;
  before(async () => {
    await standin.reset();
    await standin.resetSignin();
    session = await startApp();
  });
  after(async () => {
    if (!session) return;
    await forgetEverything(session);
    await endApp(session);
  });

  test('the URL scheme handler is registered for the user', async () => {
    const { stdout } = await run('xdg-mime', ['query', 'default', 'x-scheme-handler/quorlan-tvk']);
    const name = stdout.trim();
    assert.match(name, /\.desktop$/);
    const file = join(process.env.XDG_DATA_HOME, 'applications', name);
    assert.ok(existsSync(file), `${file} is missing`);
    const entry = readFileSync(file, 'utf8');
    assert.ok(entry.includes(binary), entry);
    assert.match(entry, /MimeType=x-scheme-handler\/quorlan-tvk;/);
  });

  test('a second launch hands the link over; after the confirmation the sign-in completes', async () => {
    const code = await standin.mintHandoffCode();
    const started = Date.now();
    const { code: exitCode, signal, stderr } = await launchDirectly([`quorlan-tvk://signin?code=${code}`]).exited;
    assert.deepEqual({ exitCode, signal }, { exitCode: 0, signal: null }, stderr);
    assert.ok(Date.now() - started < 5000, `hand-over took ${Date.now() - started} ms`);

    await waitForText(session, 'Finish signing in from your browser?');
    await screenshot('5-handoff-confirm');
    const exchanges = async () => (await standin.requests()).filter((r) => r.path === '/api/desktop/token-exchange');
    assert.deepEqual(await exchanges(), [], 'the code was redeemed before the user confirmed');

    await clickButton(session, 'Continue sign-in');
    await waitForPath(session, '/welcome');
    const [exchange] = await exchanges();
    assert.deepEqual(JSON.parse(exchange.body), { code });
    assert.equal(exchange.status, 200);
    for (const key of TOKEN_KEYS) assert.ok(await keyringValue(key), `${key} is not in the keyring`);
    assert.equal(await settingOf(session, 'USER_ID'), (await standin.signin()).user.sub);
    assert.equal(await pagePath(session), '/welcome');
  });
});
