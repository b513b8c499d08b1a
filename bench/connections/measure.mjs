// 500 sequential calls to one HTTPS host: through the host's http_request
// from the page, and with fetch in Chromium, against the same loopback server.
// See README.md.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:https';

import { certificates } from '../lib/certs.mjs';
import { median, pageVariants, rounds } from '../lib/pages.mjs';

const { TVK_PAGE_BENCH_APP: app, TVK_PAGE_BENCH_PAGE: page, TVK_PAGE_BENCH_SCRATCH: scratch } = process.env;
const runs = Number(process.env.TVK_BENCH_RUNS || 5);
const calls = Number(process.env.TVK_CONNECTIONS_CALLS || 500);
const TARGET = 1.5;
const url = 'https://api.quorlan.example/v1/models';

const files = await certificates(scratch);
let connections = 0;
let requests = 0;
const server = createServer({ cert: readFileSync(files.cert), key: readFileSync(files.key) }, (req, res) => {
  requests++;
  req.resume();
  req.on('end', () => {
    res.writeHead(200, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
    res.end('{"object":"list","data":[]}');
  });
});
server.on('secureConnection', () => connections++);
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const { port } = server.address();

// One script for both: the host's bridge where there is one, fetch in Chromium.
const pageScript = `
  const reply = arguments[arguments.length - 1];
  const [url, calls] = arguments;
  const bridge = navigator.userAgent.includes('Chrome') ? null : window.__TVK_BRIDGE__;
  const once = bridge
    ? () => bridge.invoke('http_request', { req: { url, method: 'GET', headers: {}, body: null } }).then((r) => r.status)
    : () => fetch(url).then(async (r) => (await r.text(), r.status));
  (async () => {
    const start = performance.now();
    for (let i = 0; i < calls; i++) {
      const status = await once();
      if (status !== 200) throw new Error('status ' + status);
    }
    reply({ ms: performance.now() - start });
  })().catch((e) => reply({ error: String(e) }));`;

const runners = await pageVariants({
  app, page, scratch, pageScript, args: [url, calls],
  env: { TVK_STANDIN_ADDR: `127.0.0.1:${port}`, TVK_STANDIN_CA: files.ca },
  chromiumArgs: ['--ignore-certificate-errors', `--host-resolver-rules=MAP api.quorlan.example 127.0.0.1:${port}`],
});
const counted = (run) => async () => {
  const before = { connections, requests };
  const r = await run();
  return r.error ? r : { ...r, connections: connections - before.connections, requests: requests - before.requests };
};
const results = await rounds({ ours: counted(runners.ours), chromium: counted(runners.chromium) }, runs, (name, r, label) =>
  console.error(`${label} ${r.ms.toFixed(0)} ms for ${calls} calls (${(r.ms / calls).toFixed(2)} ms each), ${r.connections} connections, ${r.requests} requests seen by the server`));
runners.close();
server.close();
server.closeAllConnections();
if (runs < 1) process.exit(0);

const ours = median(results.ours.map((r) => r.ms));
const chromium = median(results.chromium.map((r) => r.ms));
const ratio = ours / chromium;
console.log(`\n${calls} sequential calls to one HTTPS host; medians of ${runs} runs after a warm-up\n`);
console.log('| variant | time (ms) | per call (ms) | connections (median) |');
console.log('|---|---:|---:|---:|');
for (const [name, ms] of [['ours: http_request from the page', ours], ['Chromium: fetch', chromium]]) {
  const key = name.startsWith('ours') ? 'ours' : 'chromium';
  console.log(`| ${name} | ${ms.toFixed(0)} | ${(ms / calls).toFixed(2)} | ${median(results[key].map((r) => r.connections))} |`);
}
const met = ratio <= TARGET;
console.log(`\n${calls} calls ≤ ${TARGET}× Chromium's fetch: ${ratio.toFixed(2)}× (${ours.toFixed(0)} vs ${chromium.toFixed(0)} ms) — ${met ? 'met' : 'NOT met'}`);
process.exit(met ? 0 : 1);
