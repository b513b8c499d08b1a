// The measurement that runs inside the page, the same text for our host and
// for Chromium. It needs the test-hooks page build (window.__TVK_BRIDGE__).
import { pagePrelude } from '../lib/pages.mjs';

export const pageScript = `
const [messages, pieces, conversationId, second] = arguments;
const reply = arguments[arguments.length - 1];
${pagePrelude}
// Our host opens a conversation as the app does: rows from its database, then
// the render. Chromium has no host; it renders the same rows put into the store.
const viaDb = !navigator.userAgent.includes('Chrome/');
const now = new Date().toISOString();
const sql = [];
const frames = [];
let sqlFrom = 0;

async function seed(db, rows) {
  const convId = rows[0].convId;
  await db.execute(
    'INSERT OR REPLACE INTO conversations (id, title, created_at, updated_at, auto_titled, user_id) VALUES ($1, $2, $3, $3, 0, $4)',
    [convId, 'Bench', now, 'bench-user']);
  await db.execute('DELETE FROM messages WHERE conv_id = $1', [convId]);
  for (let at = 0; at < rows.length; at += 100) {
    const part = rows.slice(at, at + 100);
    const values = part.map((_, i) => '(' + [1, 2, 3, 4, 5, 6].map((k) => '$' + (i * 6 + k)).join(', ') + ', 0, 0)');
    await db.execute(
      'INSERT INTO messages (id, conv_id, role, content, ts, user_id, tokens_saved, recall_count) VALUES ' + values.join(', '),
      part.flatMap((m) => [m.id, m.convId, m.role, m.content, m.ts, 'bench-user']));
  }
}

/** Opens the conversation of \`rows\`; resolves when its rows are in the store, with the time. */
async function open(rows) {
  const chat = b.chatStore;
  const t0 = performance.now();
  sqlFrom = t0;
  sql.length = 0;
  frames.length = 0;
  const tick = (t) => { frames.push(Math.round(t - t0)); if (frames.length < 12) requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  if (viaDb) {
    chat.getState().setActiveConversation(rows[0].convId);
    if (chat.getState().messages.length === 0) {
      await new Promise((r) => { const stop = chat.subscribe((s) => { if (s.messages.length > 0) { stop(); r(); } }); });
    }
  } else {
    chat.setState({ activeConversationId: rows[0].convId, messages: rows });
  }
  const loaded = performance.now() - t0;
  // Until all of the conversation is in the store (the newest rows may come first).
  const complete = new Promise((r) => {
    const done = () => chat.getState().messages.length >= rows.length;
    if (done()) return r(performance.now() - t0);
    const stop = chat.subscribe(() => { if (done()) { stop(); r(performance.now() - t0); } });
  });
  return { t0, loaded, complete };
}

(async () => {
  // Signed in, on the chat page, as after a sign-in.
  await openChat();
  const chat = b.chatStore;
  if (viaDb) {
    const db = await b.getDb();
    await db.execute("INSERT OR REPLACE INTO settings (key, value) VALUES ('USER_ID', 'bench-user')");
    await seed(db, messages);
    await seed(db, second);
  }
  chat.setState({ conversations: [messages, second].map((rows) => ({ id: rows[0].convId, title: 'Bench', createdAt: now, updatedAt: now })), activeConversationId: null, messages: [] });
  await frame(); await frame();

  // The cost of one small call to the host, for the diagnostics.
  let ping = 0;
  if (viaDb) {
    const db = await b.getDb();
    const p0 = performance.now();
    await db.select('SELECT 1');
    ping = performance.now() - p0;
    // The database calls made while the conversation opens, for the diagnostics.
    for (const name of ['select', 'execute']) {
      const call = db[name].bind(db);
      db[name] = (q, v) => {
        const s = performance.now();
        return call(q, v).finally(() => sql.push([Math.round(s - sqlFrom), Math.round(performance.now() - s), q.replace(/\\s+/g, ' ').slice(0, 60)]));
      };
    }
  }

  const fontsLoaded = () => [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family.replace(/["']/g, '') + (f.style === 'normal' ? '' : ' ' + f.style) + (f.weight === '400' || f.weight === 'normal' ? '' : ' ' + f.weight)).sort().join(', ');
  const fontsBefore = fontsLoaded();

  // Opening: the clock runs from the open to the second frame after the rows are shown.
  const { t0, loaded, complete } = await open(messages);
  await Promise.resolve();
  await Promise.resolve();
  const rendered = performance.now() - t0;
  const t1 = (await frame()) - t0;
  const t2 = await frame();
  const openMs = t2 - t0;
  const completeMs = await complete;
  const phases = { ping, loaded, rendered, frame1: t1, frame2: openMs, complete: completeMs, sql: sql.slice(0, 8), frames: frames.slice(), fontsBefore, fontsAfter: fontsLoaded() };
  // Let the list settle at its end before streaming.
  for (let i = 0; i < 30; i++) await frame();
  const scroller = document.querySelector('[data-message-scroller]');
  const mounted = scroller.querySelectorAll('[data-index]').length;
  const atEnd = scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight < 2;

  // Streaming: one piece per frame, as the typewriter moves it. A piece's cost
  // is the store update, React's render and the layout it forces.
  const id = 'bench-streaming';
  chat.getState().setMessages([...chat.getState().messages, { id, convId: conversationId, role: 'assistant', content: '', tokensSaved: 0, recallCount: 0, ts: now }]);
  b.streamingStore.getState().setStreaming(id);
  await frame(); await frame();
  const costs = [];
  const renderCosts = [];
  const gaps = [];
  let text = '';
  let last = await frame();
  for (const piece of pieces) {
    text += piece;
    const s = performance.now();
    chat.getState().updateMessage(id, { content: text });
    await Promise.resolve();
    await Promise.resolve();
    const r = performance.now();
    void scroller.scrollHeight;
    const e = performance.now();
    costs.push(e - s);
    renderCosts.push(r - s);
    const f = await frame();
    gaps.push(f - last);
    last = f;
  }
  b.streamingStore.getState().setStreaming(null);
  const shown = [...scroller.querySelectorAll('[data-role=assistant]')].pop()?.textContent ?? '';
  // Anchor for the frame gaps: the same list scrolled a line per frame, nothing streaming.
  for (let i = 0; i < 30; i++) await frame();
  const scrollGaps = [];
  last = await frame();
  for (let i = 0; i < 30; i++) {
    scroller.scrollTop -= 20;
    const f = await frame();
    scrollGaps.push(f - last);
    last = f;
  }

  chat.setState({ activeConversationId: null, messages: [] });
  await frame(); await frame();
  const again = await open(second);
  await frame();
  const reopenMs = (await frame()) - again.t0;
  await again.complete;
  return { viaDb, reopenMs, openMs, phases, mounted, atEnd, costs, renderCosts, gaps, scrollGaps, katex: document.querySelectorAll('.katex').length, streamedShown: shown.length };
})().then(reply, (e) => reply({ error: String(e && e.stack || e) }));`;
