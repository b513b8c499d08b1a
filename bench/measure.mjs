// Start-up and memory of our host against the floor and Chromium: see README.md.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

const { TVK_BENCH_APP: app, TVK_BENCH_FLOOR: floor, TVK_BENCH_FIRSTFRAME: firstframe, TVK_BENCH_PAGE: page } =
  process.env;
const chromiumProfile = process.env.TVK_BENCH_CHROMIUM_PROFILE;
const runs = Number(process.env.TVK_BENCH_RUNS || 5);
const settleMs = 10000;

// The built page over loopback HTTP for the floor and Chromium; our host serves
// its embedded copy itself. Unknown paths get index.html, as in the host.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };
function servePage() {
  const server = createServer((req, res) => {
    let file = join(page, normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)));
    if (!file.startsWith(page) || !statSync(file, { throwIfNoEntry: false })?.isFile()) file = join(page, 'index.html');
    res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function processTree(root) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  const tree = [];
  for (const queue = [root]; queue.length; ) {
    const pid = queue.shift();
    tree.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return tree;
}

function pssKiB(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      total += Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
    } catch {
      // gone meanwhile
    }
  }
  return total;
}

async function measure(variant) {
  const started = Date.now();
  const child = spawn(firstframe, ['20000', ...variant.command], {
    env: { ...process.env, ...variant.env },
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  const pid = await waitFor(() => Number(/^pid (\d+)$/m.exec(out)?.[1]));
  const firstContent = await waitFor(() => /^first_content_ms (\S+)$/m.exec(out)?.[1]);
  await sleep(Math.max(0, started + settleMs - Date.now()));
  const tree = processTree(pid);
  const pss = pssKiB(tree);
  // End the program and everything it started before the next run.
  const kill = (signal) => {
    for (const p of [-pid, ...processTree(pid)]) {
      try {
        process.kill(p, signal);
      } catch {
        // already gone
      }
    }
  };
  kill('SIGTERM');
  if ((await Promise.race([exited.then(() => 'ok'), sleep(3000)])) !== 'ok') kill('SIGKILL');
  await exited;
  for (const p of tree) {
    try {
      process.kill(p, 'SIGKILL');
    } catch {
      // already gone
    }
  }
  await sleep(500);
  // Without a host the floor and Chromium may never reach the sign-in page.
  const button = /^signin_button_ms (\S+)$/m.exec(out)?.[1];
  const ms = (v) => (v === undefined || v === 'timeout' ? NaN : Number(v));
  return { firstContent: ms(firstContent), button: ms(button), pssMiB: pss / 1024 };
}

async function waitFor(probe) {
  for (;;) {
    const value = probe();
    if (value) return value;
    await sleep(5);
  }
}

const median = (xs) => {
  const s = xs.filter((x) => !Number.isNaN(x)).sort((a, b) => a - b);
  if (s.length === 0) return NaN;
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const server = await servePage();
const url = `http://127.0.0.1:${server.address().port}/`;
const variants = [
  { name: 'ours', command: [app], env: {} },
  { name: 'ours, DMA-BUF on', command: [app], env: { WEBKIT_DISABLE_DMABUF_RENDERER: '0' } },
  { name: 'floor', command: [floor, url], env: { WEBKIT_DISABLE_DMABUF_RENDERER: '1' } },
  { name: 'floor, DMA-BUF on', command: [floor, url], env: { WEBKIT_DISABLE_DMABUF_RENDERER: '0' } },
  {
    name: 'chromium',
    command: [
      'chromium', `--app=${url}`, '--no-sandbox', `--user-data-dir=${chromiumProfile}`, '--disable-gpu',
      '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--start-maximized', '--password-store=basic',
    ],
    env: {},
  },
];

const results = new Map(variants.map((v) => [v.name, []]));
for (let round = 0; round <= runs; round++) {
  // Round 0 warms caches and is not counted; later rounds rotate the order.
  const order = variants.map((_, i) => variants[(i + round) % variants.length]);
  for (const variant of order) {
    const r = await measure(variant);
    const tag = round === 0 ? 'warm-up' : `run ${round}`;
    console.error(
      `${tag.padEnd(8)} ${variant.name.padEnd(18)} first content ${r.firstContent} ms, sign-in button ${r.button} ms, ` +
        `PSS ${r.pssMiB.toFixed(1)} MiB`,
    );
    if (round > 0) results.get(variant.name).push(r);
  }
}
server.close();

const m = Object.fromEntries(
  [...results].map(([name, rs]) => [
    name,
    {
      firstContent: median(rs.map((r) => r.firstContent)),
      button: median(rs.map((r) => r.button)),
      pss: median(rs.map((r) => r.pssMiB)),
    },
  ]),
);
const line = (cells) => console.log(cells.map((c, i) => String(c)[i ? 'padStart' : 'padEnd'](i ? 16 : 20)).join(''));
console.log(
  `\nMedians of ${runs} runs after a warm-up (from exec to the first page content and to the sign-in button; ` +
    `PSS: process tree after ${settleMs / 1000} s)\n`,
);
const fmt = (x, digits = 0) => (Number.isNaN(x) ? '-' : x.toFixed(digits));
line(['variant', 'content ms', 'sign-in btn ms', 'PSS MiB']);
for (const [name, v] of Object.entries(m)) line([name, fmt(v.firstContent), fmt(v.button), fmt(v.pss, 1)]);

const check = (label, ours, anchor, target) => {
  const ratio = ours / anchor;
  line([label, fmt(ours, 1), fmt(anchor, 1), fmt(ratio, 2), `≤ ${target.toFixed(2)}`, ratio <= target ? 'met' : 'NOT met']);
};
console.log('');
line(['target', 'ours', 'anchor', 'ratio', 'limit', '']);
check('content / floor', m.ours.firstContent, m.floor.firstContent, 1.0);
check('content / chromium', m.ours.firstContent, m.chromium.firstContent, 0.85);
check('sign-in / chr. cont.', m.ours.button, m.chromium.firstContent, 1.0);
check('PSS / floor', m.ours.pss, m.floor.pss, 1.2);
check('PSS / chromium', m.ours.pss, m.chromium.pss, 0.75);

const off = m.ours, on = m['ours, DMA-BUF on'];
console.log(
  `\nDMA-BUF renderer for our host: off ${off.firstContent.toFixed(0)} ms / ${off.pss.toFixed(1)} MiB, ` +
    `on ${on.firstContent.toFixed(0)} ms / ${on.pss.toFixed(1)} MiB -> ` +
    (off.firstContent <= on.firstContent && off.pss <= on.pss
      ? 'off is better (keep the default)'
      : on.firstContent <= off.firstContent && on.pss <= off.pss
        ? 'on is better'
        : 'mixed: see the numbers'),
);
