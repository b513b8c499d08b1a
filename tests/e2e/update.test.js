// Updates in the real app: a downloaded installer is staged privately, run
// on request or at the next start, and never run once it has been changed.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { appendFileSync, existsSync, readFileSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { endApp, forgetEverything, invoke, launchDirectly, launchedHosts, startApp, waitFor } from './lib/app.js';
import { signedInOnChat } from './lib/chat.js';
import { clickButton, waitForText } from './lib/ui.js';
import { standin } from './lib/standin.js';

const staging = join(process.env.XDG_CACHE_HOME, 'example.quorlan.VantoDesktopCommand', 'updates');
const record = join(staging, 'vanto-tvk-pending-update.json');
const installerOf = (version) => join(staging, `Vanto-TVK-Update-${version}.exe`);
const argsFile = join(process.env.TVK_E2E_SCRATCH, 'installer-args.txt');
const installer = `#!/bin/sh\nprintf '%s\\n' "$@" > ${argsFile}.part && mv ${argsFile}.part ${argsFile}\n`;
const sha256 = createHash('sha256').update(installer).digest('hex');
const downloadPath = '/downloads/tvk-setup';
const ranWith = () => (existsSync(argsFile) ? readFileSync(argsFile, 'utf8') : null);
const INSTALLER_ARGS = '/VERYSILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n';

async function download(session, version) {
  return invoke(session, 'download_update', {
    url: `https://quorlan.example${downloadPath}`,
    expectedSha256: sha256.toUpperCase(),
    version,
  });
}

describe('update download and hand-off', () => {
  let session;
  before(async () => {
    await standin.reset();
    await standin.script({ path: downloadPath, method: 'GET', body: installer });
    rmSync(staging, { recursive: true, force: true });
    rmSync(argsFile, { force: true });
    session = await startApp();
  });
  after(async () => {
    if (session) await endApp(session);
    await standin.reset();
    rmSync(staging, { recursive: true, force: true });
  });

  test('a download is fetched once and staged privately; Install runs it once with the installer arguments', async () => {
    assert.deepEqual(await download(session, '1.53.130'), { ok: true, value: null });
    const downloads = (await standin.requests()).filter((r) => r.path === downloadPath);
    assert.equal(downloads.length, 1);
    assert.equal(statSync(staging).mode & 0o777, 0o700);
    assert.equal(statSync(installerOf('1.53.130')).mode & 0o777, 0o700);
    assert.equal(statSync(record).mode & 0o777, 0o600);
    assert.equal(readFileSync(installerOf('1.53.130'), 'utf8'), installer);

    const refused = await download(session, '../1.53.131');
    assert.equal(refused.ok, false);
    assert.equal((await standin.requests()).filter((r) => r.path === downloadPath).length, 1);

    assert.deepEqual(await invoke(session, 'apply_pending_update_now', {}), { ok: true, value: null });
    await waitFor('the installer to run', () => ranWith() !== null);
    assert.equal(ranWith(), INSTALLER_ARGS);
    assert.equal(existsSync(record), false);
    assert.deepEqual(await invoke(session, 'apply_pending_update_now', {}), { ok: false, error: 'no pending update' });
  });

  test('a restart with a staged update runs the installer first and exits 0', async () => {
    rmSync(argsFile, { force: true });
    assert.deepEqual(await download(session, '1.53.131'), { ok: true, value: null });
    await endApp(session);
    session = null;
    const { child, exited } = launchDirectly();
    // An app that opened its window instead would never end by itself.
    const timer = setTimeout(() => child.kill('SIGKILL'), 15000);
    const { code } = await exited;
    clearTimeout(timer);
    assert.equal(code, 0);
    await waitFor('the installer to run', () => ranWith() !== null);
    assert.equal(ranWith(), INSTALLER_ARGS);
    assert.equal(existsSync(record), false);
  });

  test('a staged installer changed on disk is deleted, never run, and the app starts as usual', async () => {
    rmSync(argsFile, { force: true });
    session = await startApp();
    assert.deepEqual(await download(session, '1.53.132'), { ok: true, value: null });
    await endApp(session);
    session = null;
    appendFileSync(installerOf('1.53.132'), 'echo changed\n');
    session = await startApp();
    assert.equal(existsSync(record), false);
    assert.equal(existsSync(installerOf('1.53.132')), false);
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(ranWith(), null);
  });
});

describe('update banner in the signed-in app', () => {
  let session;
  before(async () => {
    rmSync(staging, { recursive: true, force: true });
    rmSync(argsFile, { force: true });
    session = await signedInOnChat();
    await standin.script([
      {
        path: '/api/tvk/latest-version',
        body: JSON.stringify({
          version: '1.53.130',
          publishedUtc: '2026-12-01T00:00:00Z',
          downloadUrl: `https://quorlan.example${downloadPath}`,
          sha256,
        }),
        headers: [['content-type', 'application/json']],
      },
      { path: downloadPath, method: 'GET', body: installer },
    ]);
  });
  after(async () => {
    session = await startApp();
    await forgetEverything(session);
    await endApp(session);
    await standin.reset();
    rmSync(staging, { recursive: true, force: true });
  });

  test('a newer version downloads once; Install runs the installer and the app exits', async () => {
    for (let i = 0; i < 3; i++) await session.execute("window.dispatchEvent(new Event('focus'))");
    await waitForText(session, 'Update 1.53.130 ready — installs automatically on restart');
    for (let i = 0; i < 2; i++) await session.execute("window.dispatchEvent(new Event('focus'))");
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal((await standin.requests()).filter((r) => r.path === downloadPath).length, 1);

    // The app exits on this click and can take the session with it before the
    // driver answers; whether it did is what the wait below checks.
    await clickButton(session, 'Restart and install').catch(() => {});
    await waitFor('the app to exit', () => launchedHosts().length === 0);
    await session.delete().catch(() => {});
    await waitFor('the installer to run', () => ranWith() !== null);
    assert.equal(ranWith(), INSTALLER_ARGS);
    assert.equal(existsSync(record), false);
  });
});
