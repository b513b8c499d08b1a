// The app killed (kill -9) while an answer streams, at three moments: after
// a restart the stored answer holds at least what had been stored before the
// kill, marked with the dropped-connection notice, and the next prompt works.
import assert from 'node:assert/strict';
import { after, describe, test } from 'node:test';

import { endApp, forgetEverything, killHosts, startApp, waitFor } from './lib/app.js';
import { pickModel, queuePlans, signedInOnChat, storedMessages, typeAndSend, waitIdle } from './lib/chat.js';

const NOTICE = 'Connection to the Vanto service was lost. Please try again in a moment.';
const MODEL = 'Vanto Auto';
// Forty pieces, one every 150 ms: six seconds of answer.
const SLOW_ANSWER = { pieces: Array.from({ length: 40 }, (_, i) => ({ text: `w${i} `, delayMs: 150 })) };

async function chatAfterStart() {
  const session = await startApp();
  await session.setTimeouts({ script: 60000 });
  await waitFor('the chat page with its models', () =>
    session.execute(
      `const s = document.querySelector('[data-testid="model-selector"]');
       return location.pathname === '/chat' && !!document.querySelector('textarea') && s && !s.disabled;`,
    ),
  );
  // The selector may render anew while the catalogue settles after a start.
  for (let attempt = 1; ; attempt++) {
    try {
      await pickModel(session, MODEL);
      return session;
    } catch (e) {
      if (attempt === 3) throw e;
      await new Promise((r) => setTimeout(r, 1000));
    }
  }
}

const lastAssistant = async (session) => (await storedMessages(session)).filter((m) => m.role === 'assistant').at(-1);

describe('a crash mid-answer', () => {
  let session;
  after(async () => {
    if (!session) return;
    await forgetEverything(session);
    await endApp(session);
  });

  test('keeps what was stored, marked, at three moments of a stream', { timeout: 300000 }, async () => {
    session = await signedInOnChat();
    await pickModel(session, MODEL);
    // As soon as the answer is under way (marked, no text yet), then mid-answer, then near its end.
    for (const [n, killAfterMs] of [0, 2500, 5000].entries()) {
      await queuePlans(SLOW_ANSWER);
      await typeAndSend(session, `Long question ${n}`);
      await waitFor('the answer marked as unfinished', async () => (await lastAssistant(session)).content.endsWith(NOTICE));
      await new Promise((r) => setTimeout(r, killAfterMs));
      const before = await lastAssistant(session);
      await killHosts();
      await session.delete().catch(() => {});
      session = undefined;

      assert.ok(before.content.endsWith(NOTICE), `kill ${n}: not marked before the kill: ${JSON.stringify(before.content)}`);
      const kept = before.content.slice(0, -NOTICE.length).trimEnd();
      session = await chatAfterStart();
      const after = await lastAssistant(session);
      assert.equal(after.id, before.id);
      assert.ok(after.content.startsWith(kept), `kill ${n}: ${JSON.stringify(after.content)} lost ${JSON.stringify(kept)}`);
      assert.ok(after.content.endsWith(NOTICE), `kill ${n}: ${JSON.stringify(after.content)}`);
      if (killAfterMs >= 2500) assert.match(kept, /^w0 w1 /, `kill ${n}: too little kept`);

      // The conversation shows it as stored.
      await session.execute('window.__TVK_BRIDGE__.chatStore.getState().setActiveConversation(arguments[0])', [before.conv_id]);
      await waitFor('the cut-off answer on screen', () =>
        session.execute('return document.body.innerText.includes(arguments[0])', [NOTICE]),
      );

      await typeAndSend(session, `After crash ${n}`);
      await waitIdle(session, 30000);
      assert.equal((await lastAssistant(session)).content, `Stand-in answer to: After crash ${n}`);
    }
  });
});
