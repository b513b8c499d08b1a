// The measurement that runs inside the page, the same text for our host and
// for Chromium. It needs the test-hooks page build (window.__TVK_BRIDGE__).
import { pagePrelude } from '../lib/pages.mjs';

export const pageScript = `
const [messages, pieces, conversationId, second] = arguments;
const reply = arguments[arguments.length - 1];
${pagePrelude}
(async () => {
  // Signed in, on the chat page, as after a sign-in.
  await openChat();
  const chat = b.chatStore;
  const now = new Date().toISOString();
  chat.setState({ conversations: [{ id: conversationId, title: 'Bench', createdAt: now, updatedAt: now }], activeConversationId: conversationId, messages: [] });
  await frame(); await frame();

  // Opening: the messages arrive as a conversation's load gives them; the
  // clock runs to the second frame after.
  const t0 = performance.now();
  chat.setState({ messages });
  await Promise.resolve();
  await Promise.resolve();
  const rendered = performance.now() - t0;
  const t1 = (await frame()) - t0;
  const t2 = await frame();
  const openMs = t2 - t0;
  const phases = { rendered, frame1: t1, frame2: openMs };
  // Let the list settle at its end before streaming.
  for (let i = 0; i < 30; i++) await frame();
  const scroller = document.querySelector('[data-message-scroller]');
  const mounted = scroller.querySelectorAll('[data-index]').length;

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

  chat.setState({ activeConversationId: second[0].convId, messages: [] });
  await frame(); await frame();
  const r0 = performance.now();
  chat.setState({ messages: second });
  await frame();
  const reopenMs = (await frame()) - r0;
  return { reopenMs, openMs, phases, mounted, costs, renderCosts, gaps, katex: document.querySelectorAll('.katex').length, streamedShown: shown.length };
})().then(reply, (e) => reply({ error: String(e && e.stack || e) }));`;
