// A gateway that sends its headers and then nothing: after two minutes of
// silence the answer reads the time-out text and the relay is stopped.
// Run beside chat-slow.test.js (another run) to save the wait.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { onChatPage, queuePlans, shownMessages, storedMessages, typeAndSend, waitIdle } from './lib/chat.js';

describe('a silent gateway', () => {
  let session;
  onChatPage('Vanto Auto', (s) => (session = s));

  test('125 s of silence after the headers end with the time-out text', { timeout: 240000 }, async () => {
    await queuePlans({ silenceMs: 125000, pieces: [{ text: 'too late' }] });
    const started = Date.now();
    await typeAndSend(session, 'Are you there?');
    await waitIdle(session, 180000);
    const waited = Date.now() - started;
    assert.ok(waited >= 119000 && waited < 135000, `ended after ${waited} ms`);
    const timeout = 'The model took longer than 2 minutes to respond. The request was cancelled — please try again.';
    assert.equal((await shownMessages(session)).at(-1).content, timeout);
    assert.equal((await storedMessages(session)).at(-1).content, timeout);
    // The relay was stopped: the late piece never reaches the next answer.
    await typeAndSend(session, 'Try again');
    await waitIdle(session, 30000);
    assert.equal((await shownMessages(session)).at(-1).content, 'Stand-in answer to: Try again');
  });
});
