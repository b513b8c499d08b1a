// Opening a 2,000-message conversation and streaming into it, in our host and
// in Chromium on the same page build. See README.md.
import { median, pageVariants, quantile, rounds } from '../lib/pages.mjs';
import { conversationMessages, streamPieces } from './conversation.mjs';
import { pageScript } from './pageScript.mjs';

const { TVK_PAGE_BENCH_APP: app, TVK_PAGE_BENCH_PAGE: page, TVK_PAGE_BENCH_SCRATCH: scratch } = process.env;
const runs = Number(process.env.TVK_BENCH_RUNS || 5);
const FRAME_MS = 16;
const OPEN_TARGET_MS = 300;

const messages = conversationMessages();
const pieces = streamPieces();
// A second conversation, opened after the first, shows what a warm page pays.
const second = conversationMessages(messages.length, 1000);
const args = [messages, pieces, messages[0].convId, second];

const runners = await pageVariants({ app, page, scratch, pageScript, args });

const names = ['ours', 'chromium'];
const results = await rounds({ ours: runners.ours, chromium: runners.chromium }, runs, (name, r, label) => {
  const how = r.viaDb ? 'from the database' : 'rows into the store';
  const line = `open ${how} ${r.openMs.toFixed(1)} ms (${r.mounted} rows mounted${r.atEnd ? ', at the end' : ', NOT at the end'}), chunk cost median ${median(r.costs).toFixed(2)} / p99 ${quantile(r.costs, 0.99).toFixed(2)} / max ${Math.max(...r.costs).toFixed(2)} ms over ${r.costs.length} chunks, frame gap max ${Math.max(...r.gaps).toFixed(1)} ms`;
  console.error(`${label} ${line}`);
  // Diagnostics: the slowest chunks, by position in the stream.
  const slow = r.costs.map((c, i) => [c, i]).sort((a, b) => b[0] - a[0]).slice(0, 6);
  console.error(`         open phases (ms): ${JSON.stringify(r.phases)}; a second conversation opened in ${r.reopenMs.toFixed(1)} ms`);
  const slowGaps = r.gaps.map((g, i) => [g, i]).sort((a, b) => b[0] - a[0]).slice(0, 6);
  console.error(`         frame gaps: median ${median(r.gaps).toFixed(1)} / p99 ${quantile(r.gaps, 0.99).toFixed(1)} ms; longest ${slowGaps.map(([g, i]) => `#${i} ${g.toFixed(1)}`).join(', ')}`);
  console.error(`         slowest chunks: ${slow.map(([c, i]) => `#${i} ${c.toFixed(1)} ms (render ${r.renderCosts[i].toFixed(1)})`).join(', ')}`);
});
runners.close();

const summary = Object.fromEntries(
  names.map((n) => {
    const rs = results[n];
    return [n, {
      open: median(rs.map((r) => r.openMs)),
      complete: median(rs.map((r) => r.phases.complete)),
      chunkMedian: median(rs.map((r) => median(r.costs))),
      chunkP99: median(rs.map((r) => quantile(r.costs, 0.99))),
      chunkMax: Math.max(...rs.map((r) => Math.max(...r.costs))),
      over: rs.reduce((a, r) => a + r.costs.filter((c) => c > FRAME_MS).length, 0),
      chunks: rs.reduce((a, r) => a + r.costs.length, 0),
      mounted: median(rs.map((r) => r.mounted)),
      gapP99: median(rs.map((r) => quantile(r.gaps, 0.99))),
      gapMax: Math.max(...rs.map((r) => Math.max(...r.gaps))),
      scrollMedian: median(rs.map((r) => median(r.scrollGaps))),
      scrollMax: Math.max(...rs.map((r) => Math.max(...r.scrollGaps))),
    }];
  }),
);
console.log(`\n${messages.length} messages, ${pieces.length} streamed chunks; medians of ${runs} runs after a warm-up\n`);
console.log('| variant | open to 2nd frame (ms) | all rows in the store (ms) | rows mounted | chunk cost median (ms) | chunk p99 (ms) | chunk max (ms) | chunks > 16 ms | frame gap p99 / max (ms) | list scrolled, no stream: gap median / max (ms) |');
console.log('|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|');
for (const n of names) {
  const s = summary[n];
  console.log(`| ${n} | ${s.open.toFixed(1)} | ${s.complete.toFixed(1)} | ${s.mounted} | ${s.chunkMedian.toFixed(2)} | ${s.chunkP99.toFixed(2)} | ${s.chunkMax.toFixed(2)} | ${s.over} of ${s.chunks} | ${s.gapP99.toFixed(1)} / ${s.gapMax.toFixed(1)} | ${s.scrollMedian.toFixed(1)} / ${s.scrollMax.toFixed(1)} |`);
}
const ours = summary.ours;
const ratio = ours.open / summary.chromium.open;
const checks = [
  [`open from the database ≤ ${OPEN_TARGET_MS} ms`, ours.open <= OPEN_TARGET_MS, `${ours.open.toFixed(1)} ms`],
  ["open from the database ≤ 1.0× Chromium's render of the same rows", ratio <= 1.0, `${ratio.toFixed(2)}× (Chromium ${summary.chromium.open.toFixed(1)} ms)`],
  ['opened at the end of the conversation', results.ours.every((r) => r.atEnd), results.ours.map((r) => (r.atEnd ? 'yes' : 'no')).join(' ')],
  [`no chunk over ${FRAME_MS} ms`, ours.over === 0, `max ${ours.chunkMax.toFixed(2)} ms`],
];
// The time between frames also holds the engine's painting, which no page script changes:
// the anchor is the same list scrolled a line per frame with nothing streaming.
const info = (n) => `${summary[n].gapMax.toFixed(1)} ms (the list scrolled, nothing streaming: up to ${summary[n].scrollMax.toFixed(1)} ms)`;
console.log('');
for (const [what, ok, value] of checks) console.log(`${what}: ${value} — ${ok ? 'met' : 'NOT met'}`);
console.log(`for information, the longest time between two frames while streaming: ours ${info('ours')}, Chromium ${info('chromium')}`);
process.exit(checks.every(([, ok]) => ok) ? 0 : 1);
