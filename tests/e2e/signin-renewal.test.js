// Silent renewal in the running app: short-lived access tokens are renewed
// in the background, and each renewal rotates the refresh token.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { endApp, forgetEverything, startApp, waitFor } from './lib/app.js';
import { standin } from './lib/standin.js';
import { clickButton, keyringValue, waitForPath } from './lib/ui.js';

describe('silent renewal', () => {
  let session;
  before(async () => {
    await standin.reset();
    await standin.resetSignin();
    await standin.configureSignin({ accessTokenTtl: 150 });
    session = await startApp();
  });
  after(async () => {
    if (!session) return;
    await forgetEverything(session);
    await endApp(session);
  });

  test('renews a 150 s access token twice, rotating the refresh token each time', { timeout: 280000 }, async () => {
    await clickButton(session, 'Sign in with Quorlan');
    await waitForPath(session, '/welcome', { timeoutMs: 60000 });
    const refreshTokens = [await keyringValue('REFRESH_TOKEN')];
    const accessTokens = [await keyringValue('AUTH_TOKEN')];

    const renewals = async () =>
      (await standin.requests()).filter((r) => r.path === '/connect/token' && r.body.includes('grant_type=refresh_token'));
    for (const n of [1, 2]) {
      await waitFor(`renewal ${n}`, async () => (await renewals()).length >= n && (await renewals())[n - 1].status !== null, {
        timeoutMs: 130000,
        everyMs: 1000,
      });
      const renewal = (await renewals())[n - 1];
      assert.equal(renewal.status, 200, `renewal ${n} answered ${renewal.status}`);
      assert.ok(renewal.body.includes(`refresh_token=${encodeURIComponent(refreshTokens[n - 1])}`), `renewal ${n} did not use the newest refresh token`);
      await waitFor(`the rotated tokens of renewal ${n}`, async () => (await keyringValue('REFRESH_TOKEN')) !== refreshTokens[n - 1]);
      refreshTokens.push(await keyringValue('REFRESH_TOKEN'));
      accessTokens.push(await keyringValue('AUTH_TOKEN'));
    }
    assert.equal(new Set(refreshTokens).size, 3);
    assert.equal(new Set(accessTokens).size, 3);
    // The newest access token is good at the account site.
    assert.equal((await renewals()).length, 2);
    const me = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__TVK_BRIDGE__.invoke('http_request', { req: { url: arguments[0], method: 'GET', headers: { Authorization: 'Bearer ' + arguments[1] }, body: null } })
         .then((r) => done(r.status), (e) => done(String(e)));`,
      [`https://${(await standin.signin()).issuer.replace(/^https:\/\//, '')}/api/me`, accessTokens[2]],
    );
    assert.equal(me, 200);
  });
});
