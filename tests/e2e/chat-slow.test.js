// An answer that keeps sending pieces for three minutes is never cut: the
// two-minute watchdog counts silence, not time since the start.
// Run beside chat-silence.test.js (another run) to save the wait.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { onChatPage, queuePlans, shownMessages, storedMessages, typeAndSend, waitIdle } from './lib/chat.js';

describe('a slow gateway', () => {
  let session;
  onChatPage('Vanto Auto', (s) => (session = s));

  test('an answer streaming for 3 minutes completes', { timeout: 300000 }, async () => {
    // A piece every 15 s for 180 s.
    const pieces = Array.from({ length: 12 }, (_, i) => ({ text: `part ${i + 1}. `, delayMs: 15000 }));
    await queuePlans({ pieces });
    const started = Date.now();
    await typeAndSend(session, 'Take your time');
    await waitIdle(session, 240000);
    const waited = Date.now() - started;
    assert.ok(waited >= 180000, `ended after ${waited} ms`);
    // Stored answers are cleaned, which trims the last piece's blank.
    const text = pieces.map((p) => p.text).join('').trimEnd();
    assert.equal((await shownMessages(session)).at(-1).content.trimEnd(), text);
    assert.equal((await storedMessages(session)).at(-1).content, text);
  });
});
