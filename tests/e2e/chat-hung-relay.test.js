// A gateway that sends half an answer and then hangs with the connection
// open: after the two-minute watchdog the next prompt goes out at once and
// its answer streams. Waits out real minutes; run it beside the other long files.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { waitFor } from './lib/app.js';
import { onChatPage, queuePlans, shownMessages, storedMessages, streamedRequests, typeAndSend, waitIdle } from './lib/chat.js';

describe('a gateway that hangs mid-answer', () => {
  let session;
  onChatPage('Vanto Auto', (s) => (session = s));

  test('after the time-out the next prompt reaches the gateway at once and streams', { timeout: 300000 }, async () => {
    await queuePlans({ pieces: [{ text: 'Half an ' }, { text: 'answer' }], hang: true });
    await typeAndSend(session, 'Tell me everything');
    await waitIdle(session, 180000);
    assert.equal((await shownMessages(session)).at(-1).content, 'Half an answer');
    assert.equal((await storedMessages(session)).at(-1).content, 'Half an answer');

    const before = (await streamedRequests()).length;
    await typeAndSend(session, 'Try again');
    // The hung relay never says "done"; the page must not wait for it.
    await waitFor('the stand-in to receive the next prompt', async () => (await streamedRequests()).length > before, {
      timeoutMs: 5000,
    });
    await waitIdle(session, 30000);
    assert.equal((await shownMessages(session)).at(-1).content, 'Stand-in answer to: Try again');
    assert.equal((await storedMessages(session)).at(-1).content, 'Stand-in answer to: Try again');
  });
});
