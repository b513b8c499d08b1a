// Text of a 300-page PDF: our page (pdf.js in its worker) against pdftotext
// on the same file, measured in the same run; and the longest frame the page
// shows meanwhile. See README.md.
import { execFile, spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';

import { numberedPdf } from '../../tests/e2e/lib/pdf.js';
import { Session } from '../../tests/e2e/lib/webdriver.js';

const { TVK_KB_BENCH_APP: app, TVK_KB_BENCH_SCRATCH: scratch } = process.env;
const runs = Number(process.env.TVK_BENCH_RUNS || 5);
const RATIO_TARGET = 4;
const FRAME_TARGET_MS = 100;

const pdf = numberedPdf(300, 40);
const pdfPath = join(scratch, 'bench-300.pdf');
writeFileSync(pdfPath, pdf);

let driver;
process.on('exit', () => {
  if (driver) {
    try {
      process.kill(-driver.pid, 'SIGKILL');
    } catch {}
  }
});
process.on('SIGINT', () => process.exit(130));
process.on('SIGTERM', () => process.exit(143));

async function waitFor(what, probe, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      const v = await probe();
      if (v) return v;
    } catch {}
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

const freePort = () =>
  new Promise((resolve) => {
    const s = createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// In the page: the bytes are made before the clock starts; a frame loop
// records the longest gap between frames while the text is extracted.
const pageScript = `
const [base64] = arguments;
const reply = arguments[arguments.length - 1];
const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
let longest = 0, last = performance.now(), running = true;
const tick = (now) => { longest = Math.max(longest, now - last); last = now; if (running) requestAnimationFrame(tick); };
requestAnimationFrame((now) => { last = now; requestAnimationFrame(tick); });
const t0 = performance.now();
window.__TVK_BRIDGE__.extractTextFromPdf(bytes).then(
  (text) => { const ms = performance.now() - t0; running = false; reply({ ms, longest, length: text.length, tail: text.slice(-60) }); },
  (e) => { running = false; reply({ error: String(e) }); });
`;

async function floorOnce() {
  const t0 = performance.now();
  const { stdout } = await promisify(execFile)('pdftotext', ['-enc', 'UTF-8', pdfPath, '-'], { maxBuffer: 64 << 20 });
  return { ms: performance.now() - t0, length: stdout.length };
}

const port = await freePort();
driver = spawn('WebKitWebDriver', ['--host=127.0.0.1', `--port=${port}`], { stdio: 'ignore', detached: true });
const base = `http://127.0.0.1:${port}`;
await waitFor('WebKitWebDriver', async () => (await fetch(`${base}/status`)).ok);
const session = await Session.create(base, { alwaysMatch: { 'webkitgtk:browserOptions': { binary: app, args: ['--automation'] } } });
let status = 1;
try {
  await session.setTimeouts({ script: 300000 });
  await waitFor('the page and its bridge', () =>
    session.execute("return document.readyState === 'complete' && typeof window.__TVK_BRIDGE__ === 'object'"),
  );
  const base64 = pdf.toString('base64');
  // One round of each, not counted: the library and its worker load, pdftotext's pages enter the cache.
  const warm = await session.executeAsync(pageScript, [base64]);
  if (warm.error) throw new Error(`extraction failed in the page: ${warm.error}`);
  await floorOnce();
  const ours = [];
  const floor = [];
  let longest = 0;
  for (let i = 0; i < runs; i++) {
    // Alternating order, so slow phases of the machine hit both.
    const pair = i % 2 ? [floorOnce, () => session.executeAsync(pageScript, [base64])] : [() => session.executeAsync(pageScript, [base64]), floorOnce];
    for (const step of pair) {
      const r = await step();
      if (r.error) throw new Error(`extraction failed in the page: ${r.error}`);
      if ('longest' in r) {
        ours.push(r.ms);
        longest = Math.max(longest, r.longest);
      } else floor.push(r.ms);
    }
  }
  const oursMs = median(ours);
  const floorMs = median(floor);
  const ratio = oursMs / floorMs;
  console.log(`300-page PDF (${pdf.length} bytes, ${warm.length} characters of text), ${runs} rounds, medians`);
  console.log(`  ours (pdf.js in the page): ${oursMs.toFixed(0)} ms`);
  console.log(`  floor (pdftotext):         ${floorMs.toFixed(0)} ms`);
  const checks = [
    [`ours ≤ ${RATIO_TARGET}× pdftotext`, ratio <= RATIO_TARGET, `${ratio.toFixed(2)}×`],
    [`no frame over ${FRAME_TARGET_MS} ms during extraction`, longest <= FRAME_TARGET_MS, `longest ${longest.toFixed(0)} ms`],
  ];
  for (const [what, ok, value] of checks) console.log(`${what}: ${value} — ${ok ? 'met' : 'not met'}`);
  status = checks.every(([, ok]) => ok) ? 0 : 1;
} finally {
  await Promise.race([session.delete().catch(() => {}), sleep(5000)]);
  try {
    process.kill(-driver.pid, 'SIGTERM');
  } catch {}
  await sleep(300);
}
process.exit(status);
