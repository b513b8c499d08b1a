// The measurement that runs inside the page, the same text for our host and
// for Chromium. It needs the test-hooks page build (window.__TVK_BRIDGE__).
import { pagePrelude } from '../lib/pages.mjs';

export const pageScript = `
const [answers, adversarial, chunkChars, chunksPerSecond, tickMs] = arguments;
const reply = arguments[arguments.length - 1];
${pagePrelude}
(async () => {
  await openChat();
  const chat = b.chatStore;
  const convId = 'long-bench';
  const now = new Date().toISOString();
  const user = { id: 'long-user', convId, role: 'user', content: 'Write it all out.', tokensSaved: 0, recallCount: 0, ts: now };
  chat.setState({ conversations: [{ id: convId, title: 'Bench', createdAt: now, updatedAt: now }], activeConversationId: convId, messages: [user] });
  await frame(); await frame();
  const middle = (xs) => xs.sort((x, y) => x - y)[xs.length >> 1] ?? 0;
  const shownLength = () => ([...document.querySelectorAll('[data-role=assistant]')].pop()?.textContent ?? '').length;

  const streamed = [];
  for (const { name, text } of answers) {
    const id = 'long-' + streamed.length;
    chat.setState({ messages: [user, { id, convId, role: 'assistant', content: '', tokensSaved: 0, recallCount: 0, ts: now }] });
    b.streamingStore.getState().setStreaming(id);
    await frame(); await frame();
    // Every gap between frames while the answer streams and settles.
    let maxGap = 0;
    let lastFrame = await frame();
    let watching = true;
    const watch = () => {
      const t = performance.now();
      maxGap = Math.max(maxGap, t - lastFrame);
      lastFrame = t;
      if (watching) requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
    // Chunks arrive at a fixed rate; the typewriter moves max(2, ceil(n / 30))
    // characters of what waits into the message every tick, as the composer does.
    const chunks = Math.ceil(text.length / chunkChars);
    const scroller = document.querySelector('[data-message-scroller]');
    const renders = [];
    const layouts = [];
    let buffer = '';
    let shown = '';
    let arrived = 0;
    let lastChunkAt = 0;
    const t0 = performance.now();
    const lastShownAt = await new Promise((resolve) => {
      const arrival = setInterval(() => {
        const due = Math.min(chunks, Math.floor(((performance.now() - t0) * chunksPerSecond) / 1000) + 1);
        for (; arrived < due; arrived++) buffer += text.slice(arrived * chunkChars, (arrived + 1) * chunkChars);
        if (arrived === chunks) {
          clearInterval(arrival);
          lastChunkAt = performance.now();
        }
      }, 1);
      const typewriter = setInterval(() => {
        const n = buffer.length;
        if (n === 0) {
          if (arrived === chunks) {
            clearInterval(typewriter);
            resolve(performance.now());
          }
          return;
        }
        const take = Math.min(n, Math.max(2, Math.ceil(n / 30)));
        shown += buffer.slice(0, take);
        buffer = buffer.slice(take);
        const s = performance.now();
        chat.getState().updateMessage(id, { content: shown });
        // Diagnostics: React's share (flushed in microtasks) and the layout it leaves.
        Promise.resolve().then(() => Promise.resolve()).then(() => {
          const r = performance.now();
          void scroller.scrollHeight;
          renders.push(r - s);
          layouts.push(performance.now() - r);
        });
      }, tickMs);
    });
    // The stream is over: the message renders as finished text.
    b.streamingStore.getState().setStreaming(null);
    await frame();
    const idleAt = await frame();
    watching = false;
    streamed.push({
      name,
      chars: text.length,
      streamMs: lastChunkAt - t0,
      drainMs: lastShownAt - lastChunkAt,
      idleMs: idleAt - lastShownAt,
      maxFrameGap: maxGap,
      shown: shownLength(),
      ticks: renders.length,
      renderMax: Math.max(0, ...renders),
      renderMedian: middle(renders),
      layoutMax: Math.max(0, ...layouts),
      layoutMedian: middle(layouts),
    });
  }

  // The engine's own floor for a frame that moves the whole list: an empty
  // area of the list's size scrolled a little every frame.
  const area = document.querySelector('[data-message-scroller]').getBoundingClientRect();
  const empty = document.createElement('div');
  Object.assign(empty.style, { position: 'fixed', left: area.left + 'px', top: area.top + 'px', width: area.width + 'px', height: area.height + 'px', overflow: 'auto', zIndex: '1000', background: '#fff' });
  const tall = document.createElement('div');
  tall.style.height = '100000px';
  empty.appendChild(tall);
  document.body.appendChild(empty);
  await frame(); await frame();
  const scrollGaps = [];
  let last = await frame();
  for (let i = 1; i <= 60; i++) {
    empty.scrollTop = 20 * i;
    const t = await frame();
    scrollGaps.push(t - last);
    last = t;
  }
  empty.remove();
  const scrollFloor = middle(scrollGaps);

  // Finished answers built against backtracking: the time to show each.
  const hostile = [];
  for (const { name, text } of adversarial) {
    const id = 'hostile-' + hostile.length;
    chat.setState({ messages: [user] });
    await frame(); await frame();
    const t0 = performance.now();
    chat.setState({ messages: [user, { id, convId, role: 'assistant', content: text, tokensSaved: 0, recallCount: 0, ts: now }] });
    await frame();
    hostile.push({ name, chars: text.length, ms: (await frame()) - t0 });
  }
  return { streamed, hostile, scrollFloor };
})().then(reply, (e) => reply({ error: String(e && e.stack || e) }));`;
