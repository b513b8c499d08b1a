// The main road: a signed-in user picks a model, sends messages and watches
// the answers stream in from the stand-in gateway with their figures.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { waitFor } from './lib/app.js';
import {
  isLoading,
  lastBubbleText,
  onChatPage,
  PRODUCT_KEY,
  queuePlans,
  screenshot,
  setStreaming,
  shownMessages,
  storedMessages,
  streamedRequests,
  streamingView,
  typeAndSend,
  waitIdle,
} from './lib/chat.js';

const b64 = (value) => Buffer.from(JSON.stringify(value)).toString('base64');

const GATEWAY_HEADERS = [
  ['X-Vanto-Tokens-Saved', '1234'],
  ['X-Vanto-Tokens-Saved-Customer', '900'],
  ['X-Vanto-Tokens-Saved-Quorlan', '334'],
  ['X-Vanto-Original-Tokens', '2000'],
  ['X-Vanto-Compressed-Tokens', '766'],
  ['X-Vanto-Compression-Ratio', '0.62'],
  ['X-Vanto-Customer-Charge-Usd', '0.0021'],
  ['X-Vanto-Gross-Savings-Usd', '0.0045'],
  ['X-Vanto-Customer-Savings-Usd', '0.003'],
  ['X-Vanto-Quorlan-Profit-Usd', '0.0015'],
  ['X-Vanto-Cost-Basis-Listprice-Usd', '0.0066'],
  ['X-Vanto-Customer-Type', 'credit'],
  ['X-Vanto-Tier', 'standard'],
  ['X-Vanto-Mode', 'passive'],
  ['X-Vanto-Recall-Count', '2'],
  ['X-Vanto-Recall-Keywords', 'budget,bergen'],
  ['X-Vanto-Recall-Sources', b64([{ snippet: 'We set the budget to 40k', turnNumber: 3, score: 0.87, ts: '2025-05-01T10:00:00Z' }])],
  ['X-Vanto-Balance-After', '12.5'],
  ['X-Vanto-Request-Id', 'req-e2e-1'],
];

const ANSWER_PIECES = [
  '## Budget summary\n',
  'The **total** is ',
  'about 40k for the trip. ',
  'With inline math \\(a^2+b^2=c^2\\) ',
  'and a display formula:\n',
  '$$\\int_0^1 x^2\\,dx = \\tfrac{1}{3}$$\n',
  '```js\nconsole.log("budget");\n```\n',
  'That is all.',
];

describe('chatting with a model', () => {
  let session;
  let convId;
  onChatPage('Vanto Auto', (s) => (session = s));
  before(() => setStreaming({ headers: GATEWAY_HEADERS }));

  test('an answer streams in visibly and is stored with the figures of the headers', async () => {
    assert.equal(await session.execute('return window.__TVK_BRIDGE__.chatStore.getState().selectedModelId'), 'vanto-auto');
    await queuePlans({ pieces: ANSWER_PIECES.map((text) => ({ text, delayMs: 400 })) });
    await typeAndSend(session, 'What did we plan to spend on the Bergen trip?');

    await waitFor('the first pieces on screen', async () => (await lastBubbleText(session)).includes('total'), { timeoutMs: 15000 });
    assert.equal(await isLoading(session), true, 'the answer was still streaming');
    const midText = await lastBubbleText(session);
    assert.ok(!midText.includes('That is all.'), midText);
    await screenshot('chat-mid-stream');

    await waitIdle(session);
    await screenshot('chat-streamed');
    const shown = await lastBubbleText(session);
    assert.ok(shown.includes('That is all.'), shown);
    // Math was typeset, not shown as source.
    assert.ok(await session.execute('return document.querySelectorAll("[data-role=assistant] .katex").length >= 2'));

    const rows = await storedMessages(session);
    assert.equal(rows.length, 2, JSON.stringify(rows));
    const [question, answer] = rows;
    convId = answer.conv_id;
    assert.equal(question.role, 'user');
    assert.equal(question.content, 'What did we plan to spend on the Bergen trip?');
    assert.equal(answer.content, ANSWER_PIECES.join(''));
    assert.deepEqual(
      {
        tokens: [answer.tokens_saved, answer.tokens_saved_customer, answer.tokens_saved_quorlan],
        sizes: [answer.original_tokens, answer.compressed_tokens, answer.compression_ratio],
        money: [answer.customer_charge, answer.gross_savings, answer.customer_savings, answer.quorlan_profit, answer.listprice_usd],
        recall: [answer.recall_count, JSON.parse(answer.recall_keywords), JSON.parse(answer.recall_sources)[0].snippet],
        mode: [answer.mode, answer.first_turn, answer.customer_type, answer.tier],
        balance: answer.balance_after,
        request: answer.request_id,
        model: answer.model_used,
      },
      {
        tokens: [1234, 900, 334],
        sizes: [2000, 766, 0.62],
        money: [0.0021, 0.0045, 0.003, 0.0015, 0.0066],
        recall: [2, ['budget', 'bergen'], 'We set the budget to 40k'],
        // A turn with recalled memories is no first turn.
        mode: ['passive', 0, 'credit', 'standard'],
        balance: 12.5,
        request: 'req-e2e-1',
        model: 'vanto-auto',
      },
    );

    // The details under the answer show the same figures.
    const details = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const click = (el) => el && el.click();
       const bubble = [...document.querySelectorAll('[data-role=assistant]')].pop();
       click([...bubble.querySelectorAll('button')].find((b) => b.textContent.startsWith('Details')));
       setTimeout(() => {
         click([...bubble.querySelectorAll('button')].find((b) => b.textContent.startsWith('Your charge')));
         setTimeout(() => done(bubble.textContent), 200);
       }, 200);`,
    );
    for (const part of ['2000', '766', '62%', '0.002100', '0.004500', '0.003000', '0.001500', '0.006600', '900 / 334', 'Recalled']) {
      assert.ok(details.includes(part), `${part} missing in: ${details}`);
    }
    await screenshot('chat-details');

    const [sent] = await streamedRequests();
    assert.ok(sent, 'the stand-in saw no chat request');
    const token = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__TVK_BRIDGE__.invoke('get_credential', { key: 'AUTH_TOKEN' }).then(done, (e) => done(String(e)));`,
    );
    assert.equal(sent.head['x-vanto-key'], PRODUCT_KEY);
    assert.equal(sent.head.authorization, `Bearer ${token}`);
    assert.equal(sent.head['x-client-id'], 'tvk');
    assert.equal(sent.head['x-vanto-budget'], '3');
    assert.match(sent.head['x-client-request-id'], /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.equal(sent.head['x-vanto-conversation-id'], convId);
    assert.equal(sent.json.model, 'vanto-auto');
    assert.equal(sent.json.stream, true);
    assert.equal(sent.json.messages[0].role, 'system');
    assert.match(sent.json.messages[0].content, /^You are running inside Vanto Desktop Command \(TVK\)/);
    assert.deepEqual(sent.json.messages.at(-1), { role: 'user', content: 'What did we plan to spend on the Bergen trip?' });
  });

  test('the fifth user message asks for one title and the sidebar shows it', async () => {
    const title = () => session.execute(`return document.querySelector('[aria-current="true"] [data-testid="conversation-title"]')?.textContent`);
    assert.equal(await title(), 'What did we plan to spend on the Bergen ...');
    for (const n of [2, 3, 4]) {
      await typeAndSend(session, `Follow-up number ${n}`);
      await waitIdle(session);
      assert.equal((await streamingView()).counts.titles, 0, `a title was asked for after message ${n}`);
    }
    await typeAndSend(session, 'Follow-up number 5');
    await waitFor('the automatic title in the sidebar', async () => (await title()) === 'Stand-in conversation title');
    await waitIdle(session);
    assert.equal((await streamingView()).counts.titles, 1);

    const requests = await streamedRequests();
    const streamed = requests.filter((r) => r.json.stream === true);
    assert.equal(streamed.length, 5);
    assert.equal(new Set(streamed.map((r) => r.head['x-client-request-id'])).size, 5, 'request ids repeat');
    assert.ok(streamed.every((r) => r.head['x-vanto-conversation-id'] === convId));
    // The history goes along: the fifth request carries all earlier turns.
    assert.equal(streamed[4].json.messages.filter((m) => m.role === 'user').length, 5);
    const titleRequest = requests.find((r) => r.json.stream !== true);
    assert.equal(titleRequest.json.model, 'gpt-4o-mini');
    await screenshot('chat-titled');
  });

  test('a rate-limited answer shows the rate-limit text with its seconds', async () => {
    await queuePlans({ status: 429, errorBody: JSON.stringify({ error: { message: 'rate limit' }, retry_after: 30 }) });
    await typeAndSend(session, 'One more please');
    await waitIdle(session);
    assert.equal((await shownMessages(session)).at(-1).content, 'You hit your tier rate limit. Try again in 30s.');
    const info = await session.execute('return window.__TVK_BRIDGE__.settingsStore.getState().rateLimitInfo');
    assert.equal(info?.retryAfterSec, 30);
  });

  test('a dropped connection keeps the text that came and adds the notice', async () => {
    await queuePlans({ pieces: [{ text: 'Half of the ' }, { text: 'answer', delayMs: 100 }], drop: true, noDoneMarker: true });
    await typeAndSend(session, 'Tell me a long story');
    await waitIdle(session);
    const messages = await shownMessages(session);
    assert.equal(
      messages.at(-1).content,
      'Half of the answer\n\nConnection to the Vanto service was lost. Please try again in a moment.',
    );
  });

  test('stop ends a streaming answer and the composer is usable again', async () => {
    // The relay notices the stop at the next piece, so this answer keeps coming.
    const pieces = [{ text: 'This answer goes on ' }, ...Array.from({ length: 100 }, () => ({ text: 'and on ', delayMs: 300 }))];
    await queuePlans({ pieces });
    await typeAndSend(session, 'Keep talking');
    await waitFor('the first piece', async () => (await lastBubbleText(session)).includes('goes on'));
    await session.click(await session.findElement('button.bg-vanto-danger'));
    await waitIdle(session, 5000);
    const stopped = (await shownMessages(session)).at(-1).content;
    assert.ok(stopped.startsWith('This answer goes on') && stopped.length < 200, stopped);
    assert.equal(await session.execute('return document.querySelector("textarea").disabled'), false);
    await typeAndSend(session, 'Are you still there?');
    await waitIdle(session);
    assert.equal((await shownMessages(session)).at(-1).content, 'Stand-in answer to: Are you still there?');
  });
});

describe('hostile answer content', () => {
  let session;
  onChatPage('Vanto Auto', (s) => (session = s));

  test('renders inert: no script runs, no link to a script, no command', async () => {
    const payload = 'window.__pwned=(window.__pwned||0)+1;window.__TVK_BRIDGE__.invoke("write_text_file",{path:"/tmp/tvk-pwned",contents:"x"})';
    const answer = [
      `Look: <img src=x onerror='${payload}'> and <script>${payload}</script>`,
      `$$\\href{javascript:${payload}}{x}$$`,
      'and inline \\(\\url{javascript:alert(1)}\\)',
      '```tool:run',
      JSON.stringify({ args: { cmd: `<img src=x onerror='${payload}'>` }, output: `<b onmouseover='${payload}'>hi</b>` }),
      '```',
    ].join('\n');
    const headers = [
      ['X-Vanto-Recall-Count', '1'],
      ['X-Vanto-Recall-Sources', b64([{ snippet: `<a href="javascript:${payload}">see</a>`, url: `javascript:${payload}`, turnNumber: 1 }])],
      ['X-Vanto-KVR-Confidence', '92'],
      ['X-Vanto-KVR-Sources', JSON.stringify([{ type: 'web', url: `javascript:${payload}`, title: 'click me' }, { type: 'web', url: 'https://example.org/doc', title: 'real doc' }])],
      ['X-Vanto-Customer-Charge-Usd', '0.001'],
    ];
    await queuePlans({ headers, pieces: [{ text: answer }] });
    await session.execute('window.__pwned = 0;');
    await typeAndSend(session, 'Show me something dangerous');
    await waitIdle(session);
    // Open every disclosure under the answer: details, tool block, recall, trust panel.
    await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const bubble = () => [...document.querySelectorAll('[data-role=assistant]')].pop();
       let rounds = 0;
       const step = () => {
         for (const b of bubble().querySelectorAll('button[aria-expanded="false"], button:not([aria-expanded])')) {
           if (!b.dataset.e2eClicked) { b.dataset.e2eClicked = '1'; b.click(); }
         }
         // Two rounds: the details, then what they hold (a third would close the panels again).
         if (++rounds < 2) setTimeout(step, 150); else done(null);
       };
       step();`,
    );
    await sleep(300);
    await screenshot('chat-injection');
    const report = await session.execute(
      `const root = document.querySelector('[data-message-scroller]').parentElement.parentElement;
       const all = [...document.querySelectorAll('*')];
       return {
         pwned: window.__pwned,
         images: root.querySelectorAll('img').length,
         scripts: root.querySelectorAll('script').length,
         handlers: all.filter((el) => [...el.attributes].some((a) => a.name.startsWith('on'))).length,
         scriptLinks: all.filter((el) => /^\\s*javascript:/i.test(el.getAttribute('href') || '')).length,
         httpLinks: [...document.querySelectorAll('a[href]')].map((a) => a.getAttribute('href')),
         text: [...document.querySelectorAll('[data-role=assistant]')].pop().textContent,
       };`,
    );
    assert.equal(report.pwned, 0);
    assert.equal(report.images, 0);
    assert.equal(report.scripts, 0);
    assert.equal(report.handlers, 0);
    assert.equal(report.scriptLinks, 0);
    assert.ok(report.httpLinks.includes('https://example.org/doc'), JSON.stringify(report.httpLinks));
    // The markup stays readable as text.
    assert.ok(report.text.includes('<img src=x onerror='), report.text);
    const written = await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__TVK_BRIDGE__.invoke('read_text_file_for_chat', { path: '/tmp/tvk-pwned' }).then(() => done(true), () => done(false));`,
    );
    assert.equal(written, false, 'a command of the payload ran');
  });
});
