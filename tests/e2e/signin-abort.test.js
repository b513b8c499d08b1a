// A sign-in that stops after its tokens were stored signs out again: user A
// logs out, user B's sign-in reply carries no ID token, and after a restart
// the page asks for a sign-in instead of opening A's conversations.
import assert from 'node:assert/strict';
import { after, describe, test } from 'node:test';

import { endApp, forgetEverything, startApp, waitFor } from './lib/app.js';
import { signedInOnChat, typeAndSend, waitIdle } from './lib/chat.js';
import { standin } from './lib/standin.js';
import { alertText, buttonNamed, click, clickButton, keyringValue, pagePath, pageText, TOKEN_KEYS, waitForPath } from './lib/ui.js';

const A_PROMPT = 'Plans only user A may see';

describe('a sign-in without an ID token', () => {
  let session;
  after(async () => {
    if (!session) return;
    await forgetEverything(session);
    await endApp(session);
  });

  test('leaves no session behind: after a restart the page is on /onboarding without A’s conversations', { timeout: 180000 }, async () => {
    session = await signedInOnChat();
    await typeAndSend(session, A_PROMPT);
    await waitIdle(session);

    await clickButton(session, 'Log out');
    await click(session, buttonNamed('Log out', '//*[@role="dialog"]'));
    await waitForPath(session, '/onboarding');

    // B's token reply: an access and a refresh token, no ID token.
    await standin.script({
      path: '/connect/token',
      method: 'POST',
      times: 1,
      headers: [['content-type', 'application/json']],
      body: JSON.stringify({ access_token: 'user-b-access', refresh_token: 'user-b-refresh', expires_in: 3600, token_type: 'Bearer' }),
    });
    await clickButton(session, 'Sign in with Quorlan');
    assert.match(await alertText(session, { timeoutMs: 60000 }), /Sign-in failed/);
    const requests = await standin.requests();
    assert.ok((Array.isArray(requests) ? requests : requests.requests).some((r) => r.path === '/connect/token' && r.scriptId));
    for (const key of TOKEN_KEYS) assert.equal(await keyringValue(key), '', `${key} is still stored`);

    await endApp(session);
    session = undefined;
    session = await startApp();
    await waitForPath(session, '/onboarding');
    // Start-up has settled and stays there.
    await new Promise((r) => setTimeout(r, 2000));
    assert.equal(await pagePath(session), '/onboarding');
    assert.ok(!(await pageText(session)).includes(A_PROMPT));
    const conversations = await session.execute('return window.__TVK_BRIDGE__.chatStore.getState().conversations');
    assert.deepEqual(conversations, []);
    await waitFor('the sign-in button', async () => (await pageText(session)).includes('Sign in with Quorlan'));
  });
});
