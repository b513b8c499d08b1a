// Host-to-page delivery beside Chromium's fetch of the same stream: p99
// latency from the server's write to the page's listener and the whole
// process tree's CPU at 100 and 1,000 events/s, and a 20,000-chunk burst from
// headers to done. See README.md.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:https';

import { certificates } from '../lib/certs.mjs';
import { median, pageVariants, quantile } from '../lib/pages.mjs';

const { TVK_PAGE_BENCH_APP: app, TVK_PAGE_BENCH_PAGE: page, TVK_PAGE_BENCH_SCRATCH: scratch } = process.env;
const runs = Number(process.env.TVK_RELAY_RUNS || 3);
const seconds = Number(process.env.TVK_RELAY_SECONDS || 3);
const burst = Number(process.env.TVK_RELAY_CHUNKS || 20000);
const url = 'https://api.quorlan.example/v1/chat/completions';
const LATENCY_MARGIN_MS = 2;
const CPU_TARGET = 1.5;
const BURST_TARGET = 0.8;

const now = () => performance.timeOrigin + performance.now();
const line = (i, sent) =>
  `data: ${JSON.stringify({ object: 'chat.completion.chunk', choices: [{ index: 0, delta: { content: `token ${i} ` } }], sent })}\n\n`;
const bulk = Buffer.from(Array.from({ length: burst }, (_, i) => line(i, 0)).join('') + 'data: [DONE]\n\n');

// ?rate=R&count=N paces N events at R a second, each stamped with its write
// time; rate 0 writes the burst at once.
const files = await certificates(scratch);
const server = createServer({ cert: readFileSync(files.cert), key: readFileSync(files.key) }, (req, res) => {
  const query = new URL(req.url, 'https://x').searchParams;
  const rate = Number(query.get('rate'));
  const count = Number(query.get('count'));
  req.resume();
  req.on('end', () => {
    res.writeHead(200, { 'content-type': 'text/event-stream', 'cache-control': 'no-cache', 'access-control-allow-origin': '*' });
    if (!rate) return res.end(bulk);
    const start = now();
    let i = 0;
    const tick = () => {
      const due = Math.min(count, Math.floor(((now() - start) * rate) / 1000) + 1);
      for (; i < due; i++) res.write(line(i, now()));
      if (i >= count) return res.end('data: [DONE]\n\n');
      setTimeout(tick, Math.max(0, start + (i * 1000) / rate - now()));
    };
    tick();
  });
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const { port } = server.address();

// One script for both: the host's stream relay where there is one, fetch in
// Chromium. Latency: the write stamp to the listener, on the shared clock.
const pageScript = `
  const reply = arguments[arguments.length - 1];
  const [url] = arguments;
  const bridge = navigator.userAgent.includes('Chrome') ? null : window.__TVK_BRIDGE__;
  const latencies = [];
  let chunks = 0, start = null, end = null, error = '';
  const onChunk = (text) => {
    chunks++;
    const sent = Number(/"sent":([0-9.]+)/.exec(text)?.[1]);
    if (sent) latencies.push(performance.timeOrigin + performance.now() - sent);
  };
  const done = () => reply({ chunks, error, ms: end - start, latencies });
  if (bridge) {
    let stops = [];
    Promise.all([
      bridge.listen('chat-stream-headers', () => { start ??= performance.now(); }),
      bridge.listen('chat-stream-chunk', (e) => onChunk(String(e.payload))),
      bridge.listen('chat-stream-error', (e) => { error = String(e.payload); }),
      bridge.listen('chat-stream-done', () => { end = performance.now(); for (const stop of stops) stop(); done(); }),
    ]).then((s) => {
      stops = s;
      return bridge.invoke('stream_chat_request', {
        req: { url, method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' },
      });
    }).catch((e) => reply({ error: String(e) }));
  } else {
    (async () => {
      const response = await fetch(url, { method: 'POST', body: '{}' });
      start = performance.now();
      const reader = response.body.getReader();
      const decoder = new TextDecoder();
      let rest = '';
      for (;;) {
        const { value, done: ended } = await reader.read();
        if (ended) break;
        rest += decoder.decode(value, { stream: true });
        let at;
        while ((at = rest.indexOf('\\n')) >= 0) {
          const l = rest.slice(0, at);
          rest = rest.slice(at + 1);
          if (!l.startsWith('data: ')) continue;
          if (l === 'data: [DONE]') end = performance.now();
          else onChunk(l.slice(6));
        }
      }
      done();
    })().catch((e) => reply({ error: String(e) }));
  }`;

const modes = [
  { name: '100 events/s', rate: 100, count: 100 * seconds },
  { name: '1,000 events/s', rate: 1000, count: 1000 * seconds },
  { name: `${burst.toLocaleString('en')}-chunk burst`, rate: 0, count: burst },
];
const variants = {};
for (const mode of modes) {
  const query = `${url}?rate=${mode.rate}&count=${mode.count}`;
  variants[mode.name] = await pageVariants({
    // The page's own start-up (its first host calls) is not what is measured.
    app, page, scratch, pageScript, args: [query], settleMs: 2000,
    env: { TVK_STANDIN_ADDR: `127.0.0.1:${port}`, TVK_STANDIN_CA: files.ca },
    chromiumArgs: ['--ignore-certificate-errors', `--host-resolver-rules=MAP api.quorlan.example 127.0.0.1:${port}`],
  });
}

const results = Object.fromEntries(modes.map((m) => [m.name, { ours: [], chromium: [] }]));
for (let round = 0; round <= runs; round++) {
  for (const mode of modes) {
    // Rotated order, so a slow phase of the machine hits both.
    const order = round % 2 ? ['chromium', 'ours'] : ['ours', 'chromium'];
    for (const who of order) {
      const r = await variants[mode.name][who]();
      if (r.error || r.chunks !== mode.count || !(r.ms > 0))
        throw new Error(`${mode.name}, ${who}: ${mode.count} chunks expected, got ${JSON.stringify({ ...r, latencies: undefined })}`);
      const p99 = r.latencies.length ? quantile(r.latencies, 0.99) : NaN;
      console.error(`${round ? `run ${round}` : 'warm-up'}  ${mode.name.padEnd(20)} ${who.padEnd(8)} ${r.ms.toFixed(0).padStart(6)} ms` +
        `  CPU ${r.treeCpuMs.toFixed(0)} ms` + (mode.rate ? `  p99 ${p99.toFixed(1)} ms` : ''));
      if (round) results[mode.name][who].push(r);
    }
  }
}
for (const v of Object.values(variants)) v.close();
server.close();
server.closeAllConnections();
if (runs < 1) process.exit(0);

let allMet = true;
const verdict = (met) => ((allMet &&= met), met ? 'met' : 'NOT met');
console.log(`\nHost → page delivery beside Chromium's fetch of the same stream; ${runs} runs after a warm-up\n`);
console.log('| stream | figure | ours | Chromium | target | |');
console.log('|---|---|---:|---:|---|---|');
for (const mode of modes) {
  const { ours, chromium } = results[mode.name];
  const cpu = (rs) => median(rs.map((r) => r.treeCpuMs));
  if (mode.rate) {
    // p99 over every event of every run.
    const p99 = (rs) => quantile(rs.flatMap((r) => r.latencies), 0.99);
    const [a, b] = [p99(ours), p99(chromium)];
    console.log(`| ${mode.name} | p99 latency, write → listener | ${a.toFixed(1)} ms | ${b.toFixed(1)} ms | ≤ Chromium + ${LATENCY_MARGIN_MS} ms | ${verdict(a <= b + LATENCY_MARGIN_MS)} |`);
    const [c, d] = [cpu(ours), cpu(chromium)];
    console.log(`| ${mode.name} | whole-tree CPU (median) | ${c.toFixed(0)} ms | ${d.toFixed(0)} ms | ≤ ${CPU_TARGET}× (${(c / d).toFixed(2)}×) | ${verdict(c <= CPU_TARGET * d)} |`);
  } else {
    const rate = (rs) => median(rs.map((r) => mode.count / (r.ms / 1000)));
    const [a, b] = [rate(ours), rate(chromium)];
    console.log(`| ${mode.name} | events/s, headers → done (median) | ${Math.round(a).toLocaleString('en')} | ${Math.round(b).toLocaleString('en')} | ≥ ${BURST_TARGET}× (${(a / b).toFixed(2)}×) | ${verdict(a >= BURST_TARGET * b)} |`);
  }
}
process.exit(allMet ? 0 : 1);
