// Runs under tests/e2e/run.sh (see run.sh): figures go to standard output,
// and the run fails when a target is not met.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { endApp, forgetEverything } from '../../tests/e2e/lib/app.js';
import { signedInOnChat } from '../../tests/e2e/lib/chat.js';
import { standin } from '../../tests/e2e/lib/standin.js';

const RUNS = Number(process.env.TVK_BENCH_RUNS || 5);
const ROUTE_TARGET_MS = 300;
const FRAME_TARGET_MS = 20;

// A year of daily history: 365 periods and 5,000 billed requests.
function yearOfHistory() {
  const day = 86_400_000;
  const now = Date.now();
  const date = (ms) => new Date(ms).toISOString().slice(0, 10);
  const periods = Array.from({ length: 365 }, (_, i) => ({
    date: date(now - (364 - i) * day),
    customer_charge_usd: 0.01 + (i % 7) * 0.002,
    gross_savings_usd: 0.05,
    customer_savings_usd: 0.03,
    quorlan_profit_usd: 0.02,
    request_count: 14,
    tokens_used: 21_000,
  }));
  const entries = Array.from({ length: 5000 }, (_, i) => ({
    timestamp: new Date(now - i * 6_300_000).toISOString(),
    provider: 'openai',
    model: i % 2 ? 'gpt-4o-mini' : 'claude-3-5-haiku',
    tokens_input_sent: 1000 + (i % 50),
    tokens_output: 500,
    tokens_input_saved: 9000,
    customer_charge_usd: 0.001,
    gross_savings_usd: 0.005,
    customer_savings_usd: 0.003,
    quorlan_profit_usd: 0.002,
    balance_after_usd: 25 - i * 0.001,
  }));
  return { entries, periods, summary: { total_tokens_used: 7_665_000 } };
}

// In the page: from the route change to the second frame after `ready` holds.
const routeScript = `
const [path, readyText] = arguments;
const reply = arguments[arguments.length - 1];
const frame = () => new Promise((r) => requestAnimationFrame(() => r(performance.now())));
const ready = () => {
  const main = document.querySelector('main[data-testid]');
  if (!main || !main.textContent.includes(readyText)) return false;
  // Charts count as shown once their bars or lines are drawn.
  return main.querySelectorAll('.recharts-bar-rectangle, .recharts-line-curve').length > 0 || !main.querySelector('.recharts-wrapper');
};
(async () => {
  const t0 = performance.now();
  history.pushState(null, '', path);
  dispatchEvent(new PopStateEvent('popstate'));
  await new Promise((resolve, reject) => {
    const end = t0 + 20000;
    const check = () => (ready() ? resolve() : performance.now() > end ? reject(new Error('never ready: ' + path)) : requestAnimationFrame(check));
    check();
  });
  await frame();
  const t2 = await frame();
  return t2 - t0;
})().then(reply, (e) => reply('error: ' + e.message));
`;

// In the page: the climate page's hero counts up to a new target; the
// longest gap between frames while it runs.
const countUpScript = `
const reply = arguments[arguments.length - 1];
const frame = () => new Promise((r) => requestAnimationFrame(() => r(performance.now())));
(async () => {
  const slider = document.querySelector('input[type=range]');
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
  await frame(); await frame();
  if (arguments[0] === 'idle') {
    const idle = [];
    let at = await frame();
    const stop = at + 1300;
    while (at < stop) {
      const f = await frame();
      idle.push(f - at);
      at = f;
    }
    return idle;
  }
  setter.call(slider, slider.value === '500000' ? '20000' : '500000');
  slider.dispatchEvent(new Event('input', { bubbles: true }));
  const gaps = [];
  let last = await frame();
  const end = last + 1300;
  while (last < end) {
    const f = await frame();
    gaps.push(f - last);
    last = f;
  }
  return gaps;
})().then(reply, (e) => reply('error: ' + e.message));
`;

// In the page: what one year-long history reply costs before any view sees it.
const transferScript = `
const reply = arguments[arguments.length - 1];
const b = window.__TVK_BRIDGE__;
(async () => {
  const token = await b.credentials.getCredential('AUTH_TOKEN');
  const origin = new URL(b.settingsStore.getState().authUrl).origin;
  const t0 = performance.now();
  const res = await b.sendHttpRequest({ url: origin + '/api/usage/history?period=day&from=2020-01-01&to=2030-01-01&limit=500&tz=UTC', method: 'GET', headers: { Authorization: 'Bearer ' + token } });
  const t1 = performance.now();
  JSON.parse(res.body);
  return { bridgeMs: t1 - t0, parseMs: performance.now() - t1, bytes: res.body.length };
})().then(reply, (e) => reply('error: ' + e.message));
`;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const go = (session, path) =>
  session.execute("history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'))", [path]);

let session;
before(async () => {
  session = await signedInOnChat();
  await standin.configure('billing', { history: yearOfHistory() });
  await session.setTimeouts({ script: 60000 });
});
after(async () => {
  if (!session) return;
  await forgetEverything(session).catch(() => {});
  await endApp(session);
});

async function timeRoute(path, readyText) {
  const times = [];
  // One warm-up, not counted.
  for (let i = 0; i <= RUNS; i++) {
    await go(session, '/chat');
    await new Promise((r) => setTimeout(r, 300));
    const ms = await session.executeAsync(routeScript, [path, readyText]);
    if (typeof ms !== 'number') throw new Error(String(ms));
    if (i > 0) times.push(ms);
  }
  return times;
}

test('route changes over a year of history', async () => {
  // The anchor: the same route change to a page that loads nothing.
  const anchor = await timeRoute('/reports', 'Compliance Export (XBRL)');
  const dashboard = await timeRoute('/dashboard', '7,7M');
  const analytics = await timeRoute('/analytics', 'Last synced');
  const transfer = [];
  for (let i = 0; i < RUNS; i++) transfer.push(await session.executeAsync(transferScript));
  if (typeof transfer[0] !== 'object') throw new Error(String(transfer[0]));
  console.log(
    `diagnostic: one history reply (${transfer[0].bytes} characters) takes ${median(transfer.map((x) => x.bridgeMs)).toFixed(0)} ms ` +
      `over the bridge and ${median(transfer.map((x) => x.parseMs)).toFixed(0)} ms to parse (medians)`,
  );
  const line = (name, xs) => `${name}: median ${median(xs).toFixed(0)} ms (runs ${xs.map((x) => x.toFixed(0)).join(', ')})`;
  console.log(line('anchor /reports', anchor));
  const verdicts = [];
  for (const [name, xs] of [['/dashboard', dashboard], ['/analytics', analytics]]) {
    const met = median(xs) <= ROUTE_TARGET_MS;
    verdicts.push(met);
    console.log(`${line(name, xs)}; target ≤ ${ROUTE_TARGET_MS} ms: ${met ? 'met' : 'not met'}`);
  }
  assert.ok(verdicts.every(Boolean), 'a route target was not met');
});

test('the count-up animation holds the frame rate', async () => {
  await go(session, '/green-ai');
  await new Promise((r) => setTimeout(r, 1500));
  const idle = [];
  for (let i = 0; i < RUNS; i++) idle.push(Math.max(...(await session.executeAsync(countUpScript, ['idle']))));
  const worst = [];
  for (let i = 0; i < RUNS; i++) {
    const gaps = await session.executeAsync(countUpScript, ['animate']);
    if (!Array.isArray(gaps)) throw new Error(String(gaps));
    worst.push(Math.max(...gaps));
  }
  const met = Math.max(...worst) <= FRAME_TARGET_MS;
  console.log(
    `count-up: longest frame ${Math.max(...worst).toFixed(1)} ms (per run ${worst.map((x) => x.toFixed(1)).join(', ')}); ` +
      `anchor: longest frame of the same page at rest ${Math.max(...idle).toFixed(1)} ms; target no frame over ${FRAME_TARGET_MS} ms: ${met ? 'met' : 'not met'}`,
  );
  assert.ok(met, 'the count-up dropped frames');
});
