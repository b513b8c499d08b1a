// Conversations and account settings travel between two installations of
// the same user (two data folders used one after the other, as the host is
// single-instance), and queued writes never change accounts.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, renameSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { endApp, forgetEverything, startApp, waitFor } from './lib/app.js';
import { PRODUCT_KEY, pickModel, typeAndSend, waitIdle } from './lib/chat.js';
import { standin } from './lib/standin.js';

const IDENTIFIER = 'example.quorlan.VantoDesktopCommand';
// The app's own folders; the keyring's files under the data home stay put.
const appFolders = () =>
  ['XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME'].map((v) => join(process.env[v], IDENTIFIER));

/** Puts the current installation aside under `name` and brings back (or starts empty) `next`. */
function switchInstallation(name, next) {
  for (const folder of appFolders()) {
    if (existsSync(folder)) renameSync(folder, `${folder}.${name}`);
    if (existsSync(`${folder}.${next}`)) renameSync(`${folder}.${next}`, folder);
  }
}

const bridge = (session, body, args = []) =>
  session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const b = window.__TVK_BRIDGE__;
     (async () => { ${body} })().then((v) => done({ ok: true, v: v === undefined ? null : v }), (e) => done({ ok: false, e: String(e) }));`,
    args,
  ).then((r) => {
    if (!r.ok) throw new Error(r.e);
    return r.v;
  });

/** Starts the app and signs in through the browser flow without resetting the stand-in. */
async function signInAndOpenChat() {
  const session = await startApp();
  await session.setTimeouts({ script: 60000 });
  await bridge(session, `await b.login(); await b.syncUserIdFromIdToken(); b.settingsStore.getState().setWelcomeCompleted(true);`);
  await session.execute('location.assign("/chat")');
  await waitFor('the chat page', () =>
    session.execute(`return location.pathname === '/chat' && !!document.querySelector('textarea') && !!window.__TVK_BRIDGE__`),
  );
  return session;
}

const remote = () => standin.control('GET', '/conversations');
const received = async () => {
  const reply = await standin.requests();
  return Array.isArray(reply) ? reply : reply.requests;
};
const pending = (session) => bridge(session, 'return b.outbox.countPendingOutbox()');
const outboxRows = (session) =>
  bridge(session, `const db = await b.getDb(); return db.select('SELECT kind, method, endpoint, attempts, last_error FROM outbox');`);
/** Waits until nothing is queued; says what is still queued when it times out. */
async function drained(session) {
  try {
    await waitFor('the outbox to drain', async () => (await pending(session)) === 0, { timeoutMs: 30000 });
  } catch (e) {
    const ai = (await received()).filter((r) => r.path.startsWith('/api/ai')).map((r) => [r.method, r.path, r.status]);
    throw new Error(`${e.message}: ${JSON.stringify(await outboxRows(session))} sent: ${JSON.stringify(ai)}`);
  }
}
const conversations = (session) => bridge(session, 'return b.chatStore.getState().conversations.map((c) => ({ id: c.id, title: c.title }))');
const storedRows = (session) =>
  bridge(session, `const db = await b.getDb(); return db.select('SELECT id, role, content, cost_with_vanto, cost_without_vanto, tokens_saved, customer_charge, recall_count, recall_keywords FROM messages ORDER BY ts, rowid');`);
const recorded = async (method, path) =>
  (await received()).filter((r) => r.method === method && r.path.split('?')[0] === path);

describe('sync between two installations of one user', () => {
  let session;
  let convId;
  let ownRows;

  before(async () => {
    await standin.reset();
    await standin.control('POST', '/signin', { vantoKey: PRODUCT_KEY });
    // The answer carries figures the service's copy of the message does not.
    await standin.configure('streaming', {
      headers: [
        ['X-Vanto-Tokens-Saved', '1234'],
        ['X-Vanto-Customer-Charge-Usd', '0.0021'],
        ['X-Vanto-Cost-Basis-Listprice-Usd', '0.0066'],
        ['X-Vanto-Recall-Count', '2'],
        ['X-Vanto-Recall-Keywords', 'budget,bergen'],
      ],
    });
  });
  after(async () => {
    if (session) {
      await forgetEverything(session).catch(() => {});
      await endApp(session).catch(() => {});
    }
    for (const folder of appFolders()) for (const name of ['A', 'B']) rmSync(`${folder}.${name}`, { recursive: true, force: true });
    // The account's pushed settings (language, currency, theme) and the second user stay behind otherwise.
    await standin.reset();
    await standin.resetSignin();
  });

  it('A pushes a conversation, its messages, a rename and its settings; its own messages keep their figures after a pull', async () => {
    session = await signInAndOpenChat();
    await pickModel(session, 'Vanto Auto');
    await typeAndSend(session, 'Hello from the first machine');
    await waitIdle(session);
    convId = await bridge(session, 'return b.chatStore.getState().activeConversationId');
    // The send's own writes (the answer, the automatic title) settle first.
    await drained(session);
    await new Promise((r) => setTimeout(r, 2000));
    await drained(session);
    await bridge(session, 'await b.chatStore.getState().renameConversation(arguments[0], "Planning: Q3/Q4")', [convId]);
    await bridge(session, `const s = b.settingsStore.getState(); s.setLanguage('nb'); s.setCurrency('nok'); s.toggleTheme();`);
    // The rename is handed to the outbox after the local write: wait for it to arrive.
    const remoteUser = async () => Object.values((await remote()).users)[0];
    await waitFor('the rename at the service', async () =>
      (await remoteUser()).conversations.some((c) => c.id === convId && c.title === 'Planning: Q3/Q4'),
    );
    await drained(session);
    const user = await remoteUser();
    assert.equal(user.messages.filter((m) => m.convId === convId).length, 2);
    // The path carries the id encoded; the body only id, role, content and ts.
    const [post] = await recorded('POST', `/api/ai/conversations/${encodeURIComponent(convId)}/messages`);
    assert.deepEqual(Object.keys(JSON.parse(post.body).messages[0]).sort(), ['content', 'id', 'role', 'ts']);

    await waitFor('the culture, currency and theme pushes', async () =>
      (await recorded('PUT', '/api/me/culture')).some((r) => r.body === '{"culture":"nb-NO"}') &&
      (await recorded('PUT', '/api/me/currency')).some((r) => r.body === '{"currency":"NOK"}') &&
      (await recorded('PUT', '/api/me/theme')).length > 0,
    );

    ownRows = await storedRows(session);
    assert.ok(ownRows.some((r) => r.role === 'assistant' && r.tokens_saved === 1234 && r.recall_count === 2), JSON.stringify(ownRows));
    assert.equal(await bridge(session, 'return b.sync.pullDelta()'), true);
    assert.deepEqual(await storedRows(session), ownRows);
    await endApp(session);
    session = null;
  });

  it('B, a fresh installation, receives the conversation, its messages and the settings; its delete reaches A', async () => {
    switchInstallation('A', 'B');
    session = await signInAndOpenChat();
    await waitFor('the pulled conversation in the sidebar', async () =>
      (await conversations(session)).some((c) => c.id === convId && c.title === 'Planning: Q3/Q4'),
    );
    await bridge(session, 'await b.chatStore.getState().setActiveConversation(arguments[0])', [convId]);
    await waitFor('the pulled messages', async () =>
      (await bridge(session, 'return b.chatStore.getState().messages.map((m) => m.content)')).includes('Hello from the first machine'),
    );
    await waitFor('the account settings applied', async () => {
      const s = await bridge(session, 'const s = b.settingsStore.getState(); return [s.language, s.currency, s.theme]');
      return s[0] === 'nb' && s[1] === 'nok' && s[2] === 'light';
    });
    await bridge(session, 'await b.chatStore.getState().deleteConversation(arguments[0])', [convId]);
    await waitFor('the delete at the service', async () =>
      Object.values((await remote()).users)[0].conversations.some((c) => c.id === convId && c.isDeleted),
    );
    await drained(session);
    await endApp(session);
    session = null;

    switchInstallation('B', 'A');
    session = await signInAndOpenChat();
    await waitFor('the deleted conversation to leave A', async () => !(await conversations(session)).some((c) => c.id === convId));
  });

  it('a write made while the service is down arrives once when it is back; another user never receives queued writes', async () => {
    await standin.script({ path: '/api/ai/conversations', method: 'POST', status: 503, times: 1 });
    await bridge(session, `await b.chatStore.getState().addConversation({ id: 'offline-1', title: 'Made offline', createdAt: new Date().toISOString(), updatedAt: new Date().toISOString() })`);
    await waitFor('the failed first attempt', async () => (await recorded('POST', '/api/ai/conversations')).some((r) => r.status === 503));
    const makeDue = `const db = await b.getDb(); await db.execute("UPDATE outbox SET next_retry_at = '2000-01-01T00:00:00.000Z'"); await b.outbox.processOutbox();`;
    await bridge(session, makeDue);
    await waitFor('the queued create to arrive', async () => (await pending(session)) === 0);
    const creates = (await recorded('POST', '/api/ai/conversations')).filter((r) => JSON.parse(r.body).id === 'offline-1');
    assert.deepEqual(creates.map((r) => r.status), [503, 200]);

    // The service refuses the next writes; they stay queued under the first user, who logs out.
    await standin.script({ path: '/api/ai/conversations', method: 'POST', status: 503 });
    await bridge(session, `await b.chatStore.getState().addConversation({ id: 'left-behind', title: 'Not yours', createdAt: new Date().toISOString(), updatedAt: new Date().toISOString() })`);
    await waitFor('the queued write', async () => (await pending(session)) > 0);
    await bridge(session, 'await b.logout()');
    await standin.control('POST', '/reset');
    await standin.control('POST', '/signin', { vantoKey: PRODUCT_KEY, user: { sub: 'second-user-0001', email: 'second@quorlan.example', name: 'Second User' } });
    await bridge(session, `await b.login(); await b.syncUserIdFromIdToken();`);
    await bridge(session, makeDue);
    await new Promise((r) => setTimeout(r, 1000));
    const sent = (await recorded('POST', '/api/ai/conversations')).filter((r) => JSON.parse(r.body).id === 'left-behind');
    assert.deepEqual(sent, []);
    assert.equal(await pending(session), 1);
  });
});
