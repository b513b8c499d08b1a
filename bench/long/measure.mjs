// Long answers streamed into the chat, and hostile texts shown, in our host
// and in Chromium on the same page build. See README.md.
import { median, pageVariants, rounds } from '../lib/pages.mjs';
import { adversarial, answers } from './answers.mjs';
import { pageScript } from './pageScript.mjs';

const { TVK_PAGE_BENCH_APP: app, TVK_PAGE_BENCH_PAGE: page, TVK_PAGE_BENCH_SCRATCH: scratch } = process.env;
const runs = Number(process.env.TVK_BENCH_RUNS || 3);
const CHUNK_CHARS = Number(process.env.TVK_LONG_CHUNK_CHARS || 64);
const CHUNKS_PER_SECOND = 1000;
const TICK_MS = 16;
const IDLE_TARGET_MS = 1500;
const FRAME_TARGET_MS = 50;

const args = [answers(), adversarial(), CHUNK_CHARS, CHUNKS_PER_SECOND, TICK_MS];
const runners = await pageVariants({ app, page, scratch, pageScript, args, scriptTimeoutMs: 900000, poll: true });
const results = await rounds({ ours: runners.ours, chromium: runners.chromium }, runs, (name, r, label) => {
  for (const s of r.streamed) {
    console.error(`${label} ${s.name}: idle ${s.idleMs.toFixed(0)} ms after the last piece, slowest frame ${s.maxFrameGap.toFixed(0)} ms, arrival ${s.streamMs.toFixed(0)} ms, typewriter drain ${s.drainMs.toFixed(0)} ms over ${s.ticks} ticks (render median/max ${s.renderMedian.toFixed(1)}/${s.renderMax.toFixed(0)} ms, layout ${s.layoutMedian.toFixed(1)}/${s.layoutMax.toFixed(0)} ms), ${s.shown} of ${s.chars} characters shown`);
  }
  console.error(`${label} an empty area of the list's size scrolled every frame: ${r.scrollFloor.toFixed(0)} ms per frame`);
  console.error(`${label} hostile texts (ms): ${r.hostile.map((h) => `${h.name} ${h.ms.toFixed(0)}`).join(', ')}`);
});
runners.close();
if (runs < 1) process.exit(0);

const pick = (name, list, i, field) => median(results[name].map((r) => r[list][i][field]));
const first = results.ours[0];
console.log(`\nLong answers: ${CHUNK_CHARS}-character chunks at ${CHUNKS_PER_SECOND}/s through a ${TICK_MS} ms typewriter; medians of ${runs} runs after a warm-up\n`);
console.log('| answer | ours: idle after last piece (ms) | Chromium (ms) | ours: slowest frame (ms) | Chromium (ms) | ours: typewriter drain (ms) |');
console.log('|---|---:|---:|---:|---:|---:|');
first.streamed.forEach((s, i) => {
  const cells = [pick('ours', 'streamed', i, 'idleMs'), pick('chromium', 'streamed', i, 'idleMs'), pick('ours', 'streamed', i, 'maxFrameGap'), pick('chromium', 'streamed', i, 'maxFrameGap'), pick('ours', 'streamed', i, 'drainMs')];
  console.log(`| ${s.name} | ${cells.map((c) => c.toFixed(0)).join(' | ')} |`);
});
const floor = (name) => median(results[name].map((r) => r.scrollFloor));
console.log(`\nFor reference, a frame that scrolls an empty area the size of the message list: ours ${floor('ours').toFixed(0)} ms, Chromium ${floor('chromium').toFixed(0)} ms (median of 60 frames). Every frame of a streamed answer moves the list this way.`);
console.log('\n| hostile text (100,000 characters) | ours: shown in (ms) | Chromium (ms) |');
console.log('|---|---:|---:|');
first.hostile.forEach((h, i) => console.log(`| ${h.name} | ${pick('ours', 'hostile', i, 'ms').toFixed(0)} | ${pick('chromium', 'hostile', i, 'ms').toFixed(0)} |`));

const checks = [];
first.streamed.forEach((s, i) => {
  const idle = pick('ours', 'streamed', i, 'idleMs');
  checks.push([`${s.name} idle ≤ ${IDLE_TARGET_MS} ms after the last piece (Chromium ${pick('chromium', 'streamed', i, 'idleMs').toFixed(0)} ms)`, idle <= IDLE_TARGET_MS, `${idle.toFixed(0)} ms`]);
});
const plainFrame = Math.max(...results.ours.map((r) => r.streamed[0].maxFrameGap));
checks.push([`no frame over ${FRAME_TARGET_MS} ms while ${first.streamed[0].name} streams (Chromium ${Math.max(...results.chromium.map((r) => r.streamed[0].maxFrameGap)).toFixed(0)} ms)`, plainFrame <= FRAME_TARGET_MS, `slowest ${plainFrame.toFixed(0)} ms`]);
first.hostile.forEach((h, i) => {
  const ms = pick('ours', 'hostile', i, 'ms');
  checks.push([`hostile "${h.name}" shown in ≤ ${IDLE_TARGET_MS} ms (Chromium ${pick('chromium', 'hostile', i, 'ms').toFixed(0)} ms)`, ms <= IDLE_TARGET_MS, `${ms.toFixed(0)} ms`]);
});
console.log('');
for (const [what, ok, value] of checks) console.log(`${what}: ${value} — ${ok ? 'met' : 'NOT met'}`);
process.exit(checks.every(([, ok]) => ok) ? 0 : 1);
