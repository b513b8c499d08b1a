import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../data/settings/settingsStore';
import { answer, installDataHost, type DataHost } from '../../test/dataHost';
import type { ApiRequest, ApiResponse } from '../../bridge/host';
import { chatCompletion, parseJsonBody, type ChatCompletionMessage } from './chatCompletion';
import { buildVantoProxyHeaders, isGatewayAddress } from './gatewayAuth';
import { detectProvider, matchProviderByKey } from './providerDetection';
import { TEST_CATALOG } from '../../test/testCatalog';
import { resetModuleStates } from '../../shared/state/moduleState';

let data: DataHost;
let catalog = TEST_CATALOG;
let chat: (req: ApiRequest) => ApiResponse;

beforeEach(() => {
  data = installDataHost();
  useSettingsStore.setState({ authUrl: 'https://quorlan.example/api/auth' });
  resetModuleStates('catalog', 'providerDetection');
  catalog = TEST_CATALOG;
  chat = () => answer(200, JSON.stringify({ id: 'c1', choices: [] }));
  data.respond = (req) =>
    req.url.includes('/catalog/v1/bootstrap') ? { status: 200, body: JSON.stringify(catalog), headers: {} } : chat(req);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  useSettingsStore.setState(DEFAULT_SETTINGS);
  vi.restoreAllMocks();
  data.sqlite.close();
});

const chatRequests = () => data.requests.filter((r) => !r.url.includes('/catalog/'));
const user = (content: string): ChatCompletionMessage => ({ role: 'user', content });

describe('provider detection', () => {
  it.each([
    ['sk-ant-api03-x', 'anthropic'],
    ['sk-proj-x', 'openai'],
    ['AIzaSyX', 'google'],
    ['aizasyx', null],
    ['tvk_abc', 'vanto'],
    ['mis-123', 'mistral'],
    ['', null],
    ['unknown', null],
  ])('%j → %j', async (key, expected) => {
    expect(await detectProvider(key)).toBe(expected);
  });

  it('prefers a regex match over an earlier prefix match and skips an invalid regex', async () => {
    catalog = {
      ...TEST_CATALOG,
      providers: [
        { id: 'prefixed', display_name: 'P', api_base_url: 'https://p', api_key_prefix: 'key-' },
        { id: 'broken', display_name: 'B', api_base_url: 'https://b', api_key_regex: '(' },
        { id: 'regexed', display_name: 'R', api_base_url: 'https://r', api_key_regex: 'ey-9' },
      ],
    };
    expect(await matchProviderByKey('key-9')).toBe('regexed');
    expect(await matchProviderByKey('key-1')).toBe('prefixed');
  });

  it('caches null answers and drops the least recently used of 51 keys', async () => {
    expect(await detectProvider('zzz')).toBeNull();
    expect(console.warn).toHaveBeenCalledWith(
      '[api] detectProvider: unknown key prefix, no match in catalog. Set provider manually in Settings → Providers.',
    );
    catalog = { ...TEST_CATALOG, providers: [...TEST_CATALOG.providers, { id: 'z', display_name: 'Z', api_base_url: 'https://z', api_key_prefix: 'zz' }] };
    resetModuleStates('catalog');
    expect(await detectProvider('zzz')).toBeNull();

    resetModuleStates('providerDetection');
    for (let i = 0; i < 50; i++) await detectProvider(`sk-${i}`);
    await detectProvider('sk-0'); // now the newest
    await detectProvider('sk-new'); // drops sk-1
    const before = data.requests.length;
    resetModuleStates('catalog');
    await detectProvider('sk-0');
    expect(data.requests.length).toBe(before);
    await detectProvider('sk-1');
    expect(data.requests.length).toBe(before + 1);
  });
});

describe('isGatewayAddress', () => {
  it.each([
    ['https://api.quorlan.example', true],
    ['https://API.Quorlan.example:8443/v1', true],
    ['https://api.quorlan.example.evil.test', false],
    ['https://evil.test/?x=api.quorlan.example', false],
    ['https://api.quorlan.example@evil.test', false],
    ['https://quorlan.example', false],
    ['not a url', false],
    ['', false],
  ])('%j → %j', (address, expected) => expect(isGatewayAddress(address)).toBe(expected));
});

describe('buildVantoProxyHeaders', () => {
  it('sends the product key, the access token and the client id when signed in', async () => {
    data.creds.entries.set('AUTH_TOKEN', 'access-1');
    expect(await buildVantoProxyHeaders('tvk_key')).toEqual({ 'X-Vanto-Key': 'tvk_key', Authorization: 'Bearer access-1', 'X-Client-Id': 'tvk' });
  });

  it('falls back to the product key alone without a token', async () => {
    expect(await buildVantoProxyHeaders('tvk_key')).toEqual({ Authorization: 'Bearer tvk_key' });
    expect(console.warn).toHaveBeenCalledWith('[api] buildVantoProxyHeaders: no OIDC token, falling back to legacy single-key auth');
  });
});

describe('chatCompletion', () => {
  it('sends a gateway call with the gateway headers, the default model and the extra headers last', async () => {
    data.creds.entries.set('AUTH_TOKEN', 'access-1');
    chat = () => ({ status: 200, body: '{"id":"x","choices":[],"_kvr":{}}', headers: { 'x-vanto-tokens-saved': '5' } });
    const result = await chatCompletion('https://api.quorlan.example', 'tvk_key', [user('hi')], '', { 'X-Client-Id': 'tvk-lab', 'X-Extra': '1' });
    expect(chatRequests()).toEqual([
      {
        url: 'https://api.quorlan.example/v1/chat/completions',
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Vanto-Key': 'tvk_key', Authorization: 'Bearer access-1', 'X-Client-Id': 'tvk-lab', 'X-Extra': '1' },
        body: JSON.stringify({ model: 'vanto-auto', messages: [{ role: 'user', content: 'hi' }] }),
      },
    ]);
    expect(result).toEqual({ data: { id: 'x', choices: [], _kvr: {} }, headers: { 'x-vanto-tokens-saved': '5' }, status: 200 });
  });

  it('never sends the product key or the token to a look-alike address', async () => {
    data.creds.entries.set('AUTH_TOKEN', 'access-1');
    await chatCompletion('https://api.quorlan.example.evil.test', 'sk-proj-abc', [user('hi')], 'gpt-4o-mini');
    const req = chatRequests()[0]!;
    expect(req.url).toBe('https://api.quorlan.example.evil.test/v1/chat/completions');
    expect(req.headers).toEqual({ 'Content-Type': 'application/json', Authorization: 'Bearer sk-proj-abc' });
  });

  it('adds tools with automatic choice, passing extra message members through', async () => {
    const tools = [{ type: 'function', function: { name: 'f' } }];
    await chatCompletion('https://api.mistral.ai', 'sk-proj-abc', [{ role: 'user', content: 'x', name: 'n' }], 'm', {}, tools);
    expect(JSON.parse(chatRequests()[0]!.body!)).toEqual({ model: 'm', messages: [{ role: 'user', content: 'x', name: 'n' }], tools, tool_choice: 'auto' });
  });

  it('sends no tools for an empty list', async () => {
    await chatCompletion('https://api.mistral.ai', 'sk-proj-abc', [user('x')], 'm', {}, []);
    expect(JSON.parse(chatRequests()[0]!.body!)).toEqual({ model: 'm', messages: [user('x')] });
  });

  it('takes the Anthropic base from the catalogue for the public OpenAI origin and maps the answer', async () => {
    chat = () =>
      answer(200, JSON.stringify({ id: 'msg_1', content: [{ type: 'text', text: 'Hei' }], stop_reason: 'end_turn', usage: { input_tokens: 10, output_tokens: 3 } }));
    const messages: ChatCompletionMessage[] = [
      { role: 'system', content: 'first' },
      user('q1'),
      { role: 'assistant', content: 'a1' },
      { role: 'system', content: 'second' },
      user('q2'),
    ];
    const result = await chatCompletion('https://api.openai.com', 'sk-ant-api03-x', messages, '', { 'X-Trace': 't' });
    const req = chatRequests()[0]!;
    expect(req.url).toBe('https://api.anthropic.com/v1/messages');
    expect(req.headers).toEqual({ 'Content-Type': 'application/json', 'x-api-key': 'sk-ant-api03-x', 'anthropic-version': '2023-06-01', 'X-Trace': 't' });
    expect(JSON.parse(req.body!)).toEqual({
      model: 'claude-sonnet',
      max_tokens: 8192,
      messages: [user('q1'), { role: 'assistant', content: 'a1' }, user('q2')],
      system: 'first',
    });
    expect(result.data).toEqual({
      id: 'msg_1',
      choices: [{ message: { role: 'assistant', content: 'Hei' }, finish_reason: 'end_turn' }],
      usage: { prompt_tokens: 10, completion_tokens: 3, total_tokens: 13 },
    });
  });

  it.each([
    ['an unknown model', 'claude-x', 4096],
    ['a model whose limit is 0', 'claude-old', 4096],
  ])('uses 4096 output tokens for %s', async (_n, model, expected) => {
    await chatCompletion('', 'sk-ant-api03-x', [user('q')], model);
    expect(JSON.parse(chatRequests()[0]!.body!)).toEqual({ model, max_tokens: expected, messages: [user('q')] });
  });

  it('turns an Anthropic error into the result’s error with no choices', async () => {
    chat = () => answer(400, JSON.stringify({ type: 'error', error: { type: 'invalid_request_error', message: 'bad' } }));
    const result = await chatCompletion('https://api.anthropic.com', 'sk-ant-api03-x', [user('q')], 'claude-sonnet');
    expect(result).toMatchObject({ status: 400, data: { id: '', choices: [], error: { type: 'invalid_request_error', message: 'bad' } } });
  });

  it('reads an HTML error page as a synthetic error', async () => {
    chat = () => answer(502, '<html><body><h1>502 Bad Gateway</h1></body></html>');
    const result = await chatCompletion('https://api.mistral.ai', 'sk-proj-x', [user('q')], 'm');
    expect(result.data).toEqual({ error: { message: 'HTTP 502: 502 Bad Gateway' } });
    expect(result.status).toBe(502);
  });

  it.each([
    ['no provider for the key', 'https://api.mistral.ai', 'nope', '', 'Unable to detect provider from API key — set provider manually in Settings → Providers.'],
    ['no default model', 'https://api.mistral.ai', 'mis-1', '', 'No default model in catalog for provider "mistral" — pick a model manually.'],
  ])('rejects for %s', async (_n, base, key, model, message) => {
    await expect(chatCompletion(base, key, [user('q')], model)).rejects.toThrow(message);
  });

  it('rejects a gateway call without a base address anywhere', async () => {
    catalog = { ...TEST_CATALOG, providers: TEST_CATALOG.providers.map((p) => (p.id === 'vanto' ? { ...p, api_base_url: '' } : p)) };
    await expect(chatCompletion('', 'tvk_key', [user('q')], 'm')).rejects.toThrow('Vanto proxy URL not in catalog and no baseURL provided.');
  });

  it('rejects a provider call without a base address anywhere', async () => {
    catalog = { ...TEST_CATALOG, providers: [{ id: 'nobase', display_name: 'N', api_base_url: '', api_key_prefix: 'nb-' }] };
    await expect(chatCompletion('', 'nb-1', [user('q')], 'm')).rejects.toThrow('No base URL in catalog for provider "nobase".');
  });

  it('keeps a given base address other than the public OpenAI origin', async () => {
    await chatCompletion('https://proxy.example', 'sk-ant-api03-x', [user('q')], 'c');
    expect(chatRequests()[0]!.url).toBe('https://proxy.example/v1/messages');
  });
});

describe('parseJsonBody', () => {
  it.each([
    ['{"a":1}', 200, { a: 1 }],
    ['', 500, { error: { message: 'HTTP 500: Server error' } }],
    ['<p></p>', 503, { error: { message: 'HTTP 503: Server error' } }],
    [`<b>${'x'.repeat(300)}</b>`, 500, { error: { message: `HTTP 500: ${'x'.repeat(197)}` } }],
    ['plain text', 200, { error: { message: 'Unexpected response (not JSON): plain text' } }],
    ['y'.repeat(150), 302, { error: { message: `Unexpected response (not JSON): ${'y'.repeat(100)}` } }],
  ])('%j with %j', (text, status, expected) => {
    expect(parseJsonBody(text, status)).toEqual(expected);
  });
});
