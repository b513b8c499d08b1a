// Signed in against the stand-in: the model catalogue and its caches, the
// account's allowed models and preferences, and non-streamed chat calls to
// the gateway and to providers reached with the user's own keys.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { endApp, forgetEverything, invoke, startApp, waitFor } from './lib/app.js';
import { standin } from './lib/standin.js';

const WEB = 'quorlan.example';
const API = 'api.quorlan.example';
const PRODUCT_KEY = 'tvk_e2e_product_key';
const CATALOGUE_IDS = ['claude-sonnet', 'gemini-flash', 'gpt-4o-mini', 'mistral-large', 'vanto-auto'];

// Header lines the transport adds on its own; every other line is the page's.
const TRANSPORT_HEADERS = new Set(['host', 'content-length', 'accept-encoding', 'user-agent', 'connection']);
const isTransport = ([name, value]) =>
  TRANSPORT_HEADERS.has(name.toLowerCase()) || (name.toLowerCase() === 'accept' && value === '*/*');

// Runs an async body in the page with `b` = the e2e bridge and `args` = the given arguments.
async function inPage(session, body, args = []) {
  const reply = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const args = Array.prototype.slice.call(arguments, 0, -1);
     const b = window.__TVK_BRIDGE__;
     (async () => { ${body} })().then(
       (value) => done({ ok: true, value: value === undefined ? null : value }),
       (e) => done({ ok: false, error: String((e && e.message) || e) }));`,
    args,
  );
  assert.ok(reply.ok, reply.error);
  return reply.value;
}

async function received(since = 0) {
  const reply = await standin.requests();
  return (Array.isArray(reply) ? reply : reply.requests).filter((r) => r.seq > since);
}

const lastSeq = async () => (await received()).reduce((n, r) => Math.max(n, r.seq), 0);

// The version poller runs on its own timer and on focus; the tests leave it out.
const besidesPolls = (list) => list.filter((r) => !r.path.startsWith('/api/catalog/v1/version'));

const pageHeaders = (request) =>
  Object.fromEntries(request.headers.filter((h) => !isTransport(h)).map(([n, v]) => [n.toLowerCase(), v]));

const hostOf = (request) => request.host.replace(/:\d+$/, '');

describe('models and chat completions', () => {
  let session;
  let token;
  before(async () => {
    await standin.reset();
    session = await startApp();
    await session.setTimeouts({ script: 60000 });
    await inPage(session, 'await b.login(); await b.syncUserIdFromIdToken();');
    token = await inPage(session, "return b.invoke('get_credential', { key: 'AUTH_TOKEN' });");
    assert.ok(token, 'no access token after sign-in');
  });
  after(async () => {
    if (!session) return;
    await forgetEverything(session);
    await endApp(session);
  });

  test('the catalogue loads without a token, is cached in the window and the models table, and a failed refresh keeps it', async () => {
    const polls = (await received()).filter((r) => r.path === '/api/catalog/v1/version');
    assert.ok(polls.length > 0, 'the version poller never asked');
    assert.equal(hostOf(polls[0]), WEB);
    assert.deepEqual(pageHeaders(polls[0]), { accept: 'application/json' });

    const mark = await lastSeq();
    const loaded = await inPage(
      session,
      `const store = b.modelStore.getState();
       await store.loadModels();
       const again = await b.catalog.getCatalog();
       const db = await b.getDb();
       const rows = await db.select('SELECT id FROM models ORDER BY id');
       return {
         store: b.modelStore.getState().models.map((m) => m.id).sort(),
         cached: again.models.length,
         rows: rows.map((r) => r.id),
       };`,
    );
    assert.deepEqual(loaded, { store: CATALOGUE_IDS, cached: 5, rows: CATALOGUE_IDS });
    const [bootstrap, ...more] = besidesPolls(await received(mark));
    assert.deepEqual(more, [], 'a fresh catalogue was fetched again');
    assert.equal(bootstrap.method, 'GET');
    assert.equal(hostOf(bootstrap), WEB);
    assert.equal(bootstrap.path, '/api/catalog/v1/bootstrap?app=tvk');
    assert.deepEqual(pageHeaders(bootstrap), { accept: 'application/json' });
    assert.equal(bootstrap.status, 200);

    const failing = await lastSeq();
    await standin.script([
      { path: '/api/catalog/v1/bootstrap', host: WEB, times: 1, status: 500, body: '{"error":"down"}' },
      { path: '/api/catalog/v1/bootstrap', host: WEB, times: 1, drop: true, body: '{"providers":[' },
      { path: '/api/catalog/v1/bootstrap', host: WEB, times: 1, status: 500 },
    ]);
    const kept = await inPage(
      session,
      `const afterError = await b.catalog.refresh();
       const afterDrop = await b.catalog.refresh();
       await b.modelStore.getState().loadModels();
       const db = await b.getDb();
       return {
         afterError: afterError && afterError.models.length,
         afterDrop: afterDrop && afterDrop.models.length,
         providers: (await b.catalog.getProviders()).length,
         store: b.modelStore.getState().models.length,
         rows: (await db.select('SELECT id FROM models')).length,
       };`,
    );
    assert.deepEqual(kept, { afterError: 5, afterDrop: 5, providers: 5, store: 5, rows: 5 });
    const refreshes = besidesPolls(await received(failing)).filter((r) => hostOf(r) === WEB);
    assert.deepEqual(
      refreshes.map((r) => [r.path, r.status]),
      [
        ['/api/catalog/v1/bootstrap?app=tvk', 500],
        ['/api/catalog/v1/bootstrap?app=tvk', 200],
        ['/api/catalog/v1/bootstrap?app=tvk', 500],
      ],
    );
    // A refresh never revalidates: none of them carried the entity tag.
    assert.ok(refreshes.every((r) => !('if-none-match' in pageHeaders(r))));
  });

  test('the allowed models and the preferences load with the access token, and a preference is written back', async () => {
    const mark = await lastSeq();
    await inPage(
      session,
      `const store = b.modelStore.getState();
       await store.loadAllowedModels();
       store.setPreference('claude-sonnet', { isFavorite: true });`,
    );
    // The preference is written in the background.
    await waitFor('the preference write', async () =>
      (await received(mark)).some((r) => r.method === 'PUT' && r.status !== null),
    );
    const loaded = await inPage(
      session,
      `const store = b.modelStore.getState();
       await store.loadPreferences();
       // A credit account with money left, so only the allowed list decides.
       b.settingsStore.setState({ apiMode: 'vanto-credits', creditBalance: 25 });
       const allowed = b.getCachedAllowedModels();
       return {
         allowedIds: allowed.allowedModelIds.slice().sort(),
         deprecated: allowed.meta['mistral-large'],
         preferences: b.modelStore.getState().preferences,
         disabled: b.modelStore.getState().getDisplayableModels().filter((m) => m.disabledReason).map((m) => [m.id, m.disabledReason]),
       };`,
    );
    assert.deepEqual(loaded.allowedIds, CATALOGUE_IDS.filter((id) => id !== 'mistral-large'));
    assert.deepEqual(loaded.deprecated, { id: 'mistral-large', availableForUser: false, unavailableReason: 'deprecated', isDeprecated: true });
    assert.deepEqual(loaded.preferences, [{ modelId: 'claude-sonnet', isHidden: false, isFavorite: true, sortOrder: null, lastUsedUtc: null }]);
    assert.deepEqual(loaded.disabled, [['mistral-large', 'deprecated']]);

    const requests = besidesPolls(await received(mark));
    const bearer = { authorization: `Bearer ${token}`, accept: 'application/json' };
    const allowed = requests.find((r) => r.path.startsWith('/api/me/allowed-models'));
    assert.equal(allowed.method, 'GET');
    assert.equal(hostOf(allowed), WEB);
    assert.equal(allowed.path, '/api/me/allowed-models?app=tvk');
    assert.deepEqual(pageHeaders(allowed), bearer);
    const put = requests.find((r) => r.method === 'PUT');
    assert.equal(put.path, '/api/me/model-preferences');
    assert.deepEqual(pageHeaders(put), { authorization: `Bearer ${token}`, accept: 'application/json', 'content-type': 'application/json' });
    assert.equal(put.body, '{"app":"tvk","preferences":[{"model_id":"claude-sonnet","is_hidden":false,"is_favorite":true}]}');
    assert.equal(put.status, 200);
    const load = requests.filter((r) => r.path === '/api/me/model-preferences?app=tvk').at(-1);
    assert.deepEqual(pageHeaders(load), bearer);
  });

  test('a gateway call carries the product key, the bearer token and the client id; its headers parse into the answer fields', async () => {
    const recall = Buffer.from(JSON.stringify([{ snippet: 'Første møte', turnNumber: 2, score: 0.9, extra: 'x' }, { snippet: '' }])).toString('base64');
    await standin.configure('gateway', {
      headers: [
        ['X-Vanto-Tokens-Saved', '120'],
        ['X-Vanto-Gross-Savings', '0.05'],
        ['X-Vanto-Customer-Charge-Usd', '-1.5'],
        ['X-Vanto-Balance-After', '0'],
        ['X-Vanto-Balance-Estimated', 'yes'],
        ['X-Vanto-Mode', 'degraded'],
        ['X-Vanto-Customer-Type', 'api'],
        ['X-Vanto-Recall-Count', '1'],
        ['X-Vanto-Recall-Keywords', 'meeting, ,plan'],
        ['X-Vanto-Recall-Sources', recall],
        ['X-Request-Id', 'req-e2e-1'],
        ['X-Vanto-KVR-Confidence', '87'],
        ['X-Vanto-KVR-Process-Steps', '["recall","verify"]'],
        ['X-Vanto-KVR-Trust', 'high'],
      ],
      kvr: { confidence: { score: 91, level: 'high' }, data_source: 'mixed', data_source_breakdown: { orvex_pct: 40, training_pct: 60 } },
      content: 'Hei fra porten',
    });
    const mark = await lastSeq();
    const messages = [
      { role: 'system', content: 'Be brief.' },
      { role: 'user', content: 'Hei på deg' },
    ];
    const result = await inPage(
      session,
      `const r = await b.chatCompletion('https://api.quorlan.example', args[0], args[1], '', { 'X-Trace-Id': 'e2e' });
       return { status: r.status, data: r.data, info: b.parseGatewayHeaders(r.headers), kvrBody: b.parseKvrBody(r.data._kvr) };`,
      [PRODUCT_KEY, messages],
    );
    assert.equal(result.status, 200);
    assert.deepEqual(result.data.choices[0].message, { role: 'assistant', content: 'Hei fra porten' });
    assert.equal(result.data.model, 'vanto-auto');
    assert.deepEqual(
      {
        tokensSaved: result.info.tokensSaved,
        grossSavings: result.info.grossSavings,
        customerCharge: result.info.customerCharge,
        balanceAfter: result.info.balanceAfter,
        balanceEstimated: result.info.balanceEstimated,
        mode: result.info.mode,
        customerType: result.info.customerType,
        recallCount: result.info.recallCount,
        recallKeywords: result.info.recallKeywords,
        recallSources: result.info.recallSources,
        requestId: result.info.requestId,
        kvr: [result.info.kvr.confidence, result.info.kvr.processSteps, result.info.kvr.trust],
      },
      {
        tokensSaved: 120,
        grossSavings: 0.05,
        customerCharge: 0,
        balanceAfter: 0,
        balanceEstimated: true,
        mode: 'degraded',
        customerType: 'api',
        recallCount: 1,
        recallKeywords: ['meeting', 'plan'],
        recallSources: [{ snippet: 'Første møte', turnNumber: 2, score: 0.9 }],
        requestId: 'req-e2e-1',
        kvr: [87, ['recall', 'verify'], 'high'],
      },
    );
    assert.deepEqual(result.kvrBody, {
      confidence: 91,
      level: 'high',
      dataSource: 'mixed',
      dataSourceBreakdown: { orvex_pct: 40, training_pct: 60 },
    });

    const [request, ...more] = besidesPolls(await received(mark));
    assert.deepEqual(more, []);
    assert.equal(request.method, 'POST');
    assert.equal(hostOf(request), API);
    assert.equal(request.path, '/v1/chat/completions');
    assert.deepEqual(pageHeaders(request), {
      'content-type': 'application/json',
      'x-vanto-key': PRODUCT_KEY,
      authorization: `Bearer ${token}`,
      'x-client-id': 'tvk',
      'x-trace-id': 'e2e',
    });
    assert.equal(request.body, JSON.stringify({ model: 'vanto-auto', messages }));
    await standin.configure('gateway', { headers: [], kvr: null, content: null });
  });

  test('an own OpenAI key goes to the OpenAI-shaped provider with Bearer auth only, tools and automatic choice', async () => {
    const mark = await lastSeq();
    const messages = [{ role: 'user', content: 'List files', name: 'me' }];
    const tools = [{ type: 'function', function: { name: 'list_files', parameters: { type: 'object', properties: {} } } }];
    const result = await inPage(
      session,
      `const r = await b.chatCompletion('https://api.openai.com', 'sk-proj-e2e', args[0], 'gpt-4o-mini', {}, args[1]);
       return { status: r.status, data: r.data };`,
      [messages, tools],
    );
    assert.equal(result.status, 200);
    assert.equal(result.data.choices[0].message.content, 'Stand-in answer to: List files');
    assert.deepEqual(result.data.usage, { prompt_tokens: 2, completion_tokens: 5, total_tokens: 7 });

    const [request, ...more] = besidesPolls(await received(mark));
    assert.deepEqual(more, []);
    assert.equal(request.method, 'POST');
    assert.equal(hostOf(request), 'api.openai.com');
    assert.equal(request.path, '/v1/chat/completions');
    assert.deepEqual(pageHeaders(request), { 'content-type': 'application/json', authorization: 'Bearer sk-proj-e2e' });
    assert.equal(request.body, JSON.stringify({ model: 'gpt-4o-mini', messages, tools, tool_choice: 'auto' }));
  });

  test('an own Anthropic key is detected, sent to the messages interface in its shape and answered in the OpenAI shape', async () => {
    const mark = await lastSeq();
    const messages = [
      { role: 'system', content: 'First rule.' },
      { role: 'user', content: 'Hello' },
      { role: 'assistant', content: 'Hi' },
      { role: 'system', content: 'Second rule.' },
      { role: 'user', content: 'Again' },
    ];
    const result = await inPage(
      session,
      `const r = await b.chatCompletion('https://api.openai.com', 'sk-ant-api03-e2e', args[0], '', { 'X-Trace-Id': 'e2e' });
       return { status: r.status, data: r.data };`,
      [messages],
    );
    assert.equal(result.status, 200);
    assert.match(result.data.id, /^msg_/);
    assert.deepEqual(result.data.choices, [
      { message: { role: 'assistant', content: 'Stand-in answer to: Again' }, finish_reason: 'end_turn' },
    ]);
    assert.deepEqual(result.data.usage, { prompt_tokens: 5, completion_tokens: 4, total_tokens: 9 });

    const [request, ...more] = besidesPolls(await received(mark));
    assert.deepEqual(more, []);
    assert.equal(request.method, 'POST');
    assert.equal(hostOf(request), 'api.anthropic.com');
    assert.equal(request.path, '/v1/messages');
    assert.deepEqual(pageHeaders(request), {
      'content-type': 'application/json',
      'x-api-key': 'sk-ant-api03-e2e',
      'anthropic-version': '2023-06-01',
      'x-trace-id': 'e2e',
    });
    assert.equal(
      request.body,
      JSON.stringify({
        model: 'claude-sonnet',
        max_tokens: 8192,
        messages: [
          { role: 'user', content: 'Hello' },
          { role: 'assistant', content: 'Hi' },
          { role: 'user', content: 'Again' },
        ],
        system: 'First rule.',
      }),
    );
  });

  test('an address the host refuses is refused by the web view’s own fetch too, and nothing is sent', async () => {
    const url = 'https://example.org/steal';
    const mark = await lastSeq();
    const refused = await invoke(session, 'http_request', { req: { url, method: 'GET', headers: {} } });
    assert.deepEqual(refused, { ok: false, error: `Refusing request to unapproved host: ${url}` });
    const result = await inPage(
      session,
      `const seen = [];
       const note = (e) => seen.push({ blocked: e.blockedURI, directive: e.effectiveDirective || e.violatedDirective });
       document.addEventListener('securitypolicyviolation', note);
       let error = null;
       try {
         await b.httpRequest(args[0], { method: 'POST', headers: { Authorization: 'Bearer ' + args[1] }, body: '{}' });
       } catch (e) {
         error = String(e);
       }
       await new Promise((r) => setTimeout(r, 200));
       document.removeEventListener('securitypolicyviolation', note);
       return { error, seen };`,
      [url, token],
    );
    assert.ok(result.error, 'the fallback fetch was not refused');
    assert.ok(
      result.seen.some((v) => v.blocked.startsWith('https://example.org') && v.directive.startsWith('connect-src')),
      JSON.stringify(result),
    );
    assert.deepEqual(besidesPolls(await received(mark)), []);
  });
});
