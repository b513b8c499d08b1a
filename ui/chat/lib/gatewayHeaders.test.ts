import { afterEach, describe, expect, it, vi } from 'vitest';
import { classifyChatError, parseGatewayHeaders, parseKvrBody, parseRecallSources, parseRetryAfter } from './gatewayHeaders';
import { headerFloat, headerInt, headerJsonArray, headerList, headerMoney, headerNullableFloat, isTruthyHeader } from './headerValues';

afterEach(() => vi.restoreAllMocks());

const b64 = (value: unknown) => {
  const bytes = new TextEncoder().encode(typeof value === 'string' ? value : JSON.stringify(value));
  return btoa(String.fromCharCode(...bytes));
};

describe('value readers', () => {
  it.each([
    [undefined, 0],
    ['', 0],
    ['12', 12],
    ['12.7', 12],
    ['7 tokens', 7],
    [' 3', 3],
    ['abc', 0],
    ['-4', -4],
  ])('headerInt(%j) = %j', (value, expected) => expect(headerInt(value)).toBe(expected));

  it.each([
    [undefined, 0],
    ['0.62', 0.62],
    ['62', 62],
    ['1.5x', 1.5],
    ['x1.5', 0],
  ])('headerFloat(%j) = %j', (value, expected) => expect(headerFloat(value)).toBe(expected));

  it.each([
    [undefined, null],
    ['', null],
    ['0', 0],
    ['12.34', 12.34],
    ['-3', -3],
    ['n/a', null],
  ])('headerNullableFloat(%j) = %j', (value, expected) => expect(headerNullableFloat(value)).toBe(expected));

  it.each([
    [undefined, 0],
    ['', 0],
    ['-1.5', 0],
    ['free', 0],
    ['0.0123 USD', 0.0123],
    ['2', 2],
  ])('headerMoney(%j) = %j', (value, expected) => expect(headerMoney(value)).toBe(expected));

  it.each([
    [undefined, []],
    ['a, b,,c ', ['a', 'b', 'c']],
    ['["a","b",3]', ['a', 'b', '3']],
    [' ["x"] ', ['x']],
    ['[broken', ['[broken']],
  ])('headerList(%j) = %j', (value, expected) => expect(headerList(value)).toEqual(expected));

  it.each([
    [undefined, []],
    ['[{"a":1},2]', [{ a: 1 }, 2]],
    ['{"a":1}', []],
    ['nope', []],
  ])('headerJsonArray(%j) = %j', (value, expected) => expect(headerJsonArray(value)).toEqual(expected));

  it.each([
    [undefined, false],
    ['true', true],
    [' Yes ', true],
    ['1', true],
    ['TRUE', true],
    ['y', false],
    ['0', false],
  ])('isTruthyHeader(%j) = %j', (value, expected) => expect(isTruthyHeader(value)).toBe(expected));
});

describe('parseGatewayHeaders', () => {
  it('gives the defaults for no headers', () => {
    expect(parseGatewayHeaders({})).toEqual({
      tokensSaved: 0, tokensSavedCustomer: 0, tokensSavedQuorlan: 0, listpriceUsd: 0, tier: '', originalTokens: 0,
      compressedTokens: 0, grossSavings: 0, customerSavings: 0, customerCharge: 0, quorlanProfit: 0, customerType: 'credit',
      compressionRatio: 0, memoryUsage: 0, recallCount: 0, recallKeywords: [], recallSources: [], balanceAfter: null,
      balanceEstimated: false, mode: 'normal', billingDegradedReason: '', enterpriseDiscountPctApplied: 0, requestId: '',
      kvr: { confidence: 0, level: '', sources: [], alignment: '', alignmentChecks: [], processId: '', processSteps: [], sourceCount: 0 },
    });
  });

  it.each([
    ['legacy used when the new name is absent', { 'X-Vanto-Gross-Savings': '0.05' }, 0.05],
    ['new name wins when both are present', { 'X-Vanto-Gross-Savings-Usd': '0.2', 'X-Vanto-Gross-Savings': '0.05' }, 0.2],
    ['new name present but empty gives 0', { 'X-Vanto-Gross-Savings-Usd': '', 'X-Vanto-Gross-Savings': '0.05' }, 0],
    ['negative money gives 0', { 'X-Vanto-Gross-Savings-Usd': '-1.5' }, 0],
  ])('grossSavings: %s', (_n, headers, expected) => {
    expect(parseGatewayHeaders(headers).grossSavings).toBe(expected);
  });

  it.each([
    ['listpriceUsd', 'X-Vanto-Cost-Basis-Listprice-Usd', 'X-Vanto-Cost-Basis-Listprice'],
    ['customerSavings', 'X-Vanto-Customer-Savings-Usd', 'X-Vanto-Savings-To-Customer'],
    ['customerCharge', 'X-Vanto-Customer-Charge-Usd', 'X-Vanto-Customer-Charge'],
    ['quorlanProfit', 'X-Vanto-Quorlan-Profit-Usd', 'X-Vanto-Quorlan-Profit'],
  ] as const)('%s reads %s, else %s', (field, name, legacy) => {
    expect(parseGatewayHeaders({ [legacy]: '0.3' })[field]).toBe(0.3);
    expect(parseGatewayHeaders({ [name]: '0.4', [legacy]: '0.3' })[field]).toBe(0.4);
  });

  it.each([
    [{}, null],
    [{ 'X-Vanto-Balance-After': '0' }, 0],
    [{ 'X-Vanto-Balance-After': '12.5' }, 12.5],
    [{ 'X-Vanto-Balance-After': 'unknown' }, null],
  ])('balanceAfter of %j is %j', (headers, expected) => {
    expect(parseGatewayHeaders(headers).balanceAfter).toBe(expected);
  });

  it.each([
    ['passive', 'passive'],
    ['Passive', 'normal'],
    ['first-turn', 'first-turn'],
    ['passthrough', 'passthrough'],
    ['degraded', 'degraded'],
    ['other', 'normal'],
  ])('mode %j gives %j', (value, expected) => {
    expect(parseGatewayHeaders({ 'X-Vanto-Mode': value }).mode).toBe(expected);
  });

  it.each([
    ['api', 'api'],
    ['API', 'credit'],
    ['credit', 'credit'],
    ['', 'credit'],
  ])('customer type %j gives %j', (value, expected) => {
    expect(parseGatewayHeaders({ 'X-Vanto-Customer-Type': value }).customerType).toBe(expected);
  });

  it.each([
    [{ 'X-Vanto-Request-Id': 'v1', 'X-Request-Id': 'r1' }, 'v1'],
    [{ 'X-Request-Id': 'r1' }, 'r1'],
    [{ 'X-Vanto-Request-Id': '', 'X-Request-Id': 'r1' }, 'r1'],
  ])('requestId of %j is %j', (headers, expected) => {
    expect(parseGatewayHeaders(headers).requestId).toBe(expected);
  });

  it('matches names without regard to case, from a map or a Headers collection', () => {
    const map = { 'x-vanto-tokens-saved': '42', 'X-VANTO-RECALL-COUNT': '3' };
    expect(parseGatewayHeaders(map)).toMatchObject({ tokensSaved: 42, recallCount: 3 });
    expect(parseGatewayHeaders(new Headers(map))).toMatchObject({ tokensSaved: 42, recallCount: 3 });
  });

  it('reads counts, numbers, lists, flags and texts', () => {
    const info = parseGatewayHeaders({
      'X-Vanto-Tokens-Saved-Customer': '30',
      'X-Vanto-Tokens-Saved-Quorlan': '10',
      'X-Vanto-Original-Tokens': '1000',
      'X-Vanto-Compressed-Tokens': '400',
      'X-Vanto-Compression-Ratio': '0.6',
      'X-Vanto-Memory-Usage': '2048',
      'X-Vanto-Recall-Keywords': ' tax, ,invoice ',
      'X-Vanto-Balance-Estimated': ' Yes ',
      'X-Vanto-Billing-Degraded': 'ledger down',
      'X-Vanto-Enterprise-Discount-Applied-Pct': '12.5',
      'X-Vanto-Tier': 'premium',
    });
    expect(info).toMatchObject({
      tokensSavedCustomer: 30, tokensSavedQuorlan: 10, originalTokens: 1000, compressedTokens: 400, compressionRatio: 0.6,
      memoryUsage: 2048, recallKeywords: ['tax', 'invoice'], balanceEstimated: true, billingDegradedReason: 'ledger down',
      enterpriseDiscountPctApplied: 12.5, tier: 'premium',
    });
  });

  it('reads the trust headers', () => {
    const kvr = parseGatewayHeaders({
      'X-Vanto-KVR-Confidence': '87',
      'X-Vanto-KVR-Level': 'High',
      'X-Vanto-KVR-Sources': '[{"type":"recall","turn":2}]',
      'X-Vanto-KVR-Alignment': 'passed',
      'X-Vanto-KVR-Alignment-Checks': '[{"name":"injection","status":"passed","value":0.01}]',
      'X-Vanto-KVR-Process-Id': 'p-1',
      'X-Vanto-KVR-Process-Steps': '["recall","score"]',
      'X-Vanto-KVR-Source-Count': '1',
      'X-Vanto-KVR-Compliance': 'not_applicable',
      'X-Vanto-KVR-Sources-Status': 'validated',
      'X-Vanto-KVR-Status': 'partial',
      'X-Vanto-KVR-Source': 'openai/gpt-4o',
      'X-Vanto-KVR-Trust': 'medium',
      'X-Vanto-KVR-Version': '2.1',
      'X-Vanto-KVR-Data-Source': 'mixed',
      'X-Vanto-KVR-Data-Source-Label': 'Memory and model',
    }).kvr;
    expect(kvr).toEqual({
      confidence: 87, level: 'High', sources: [{ type: 'recall', turn: 2 }], alignment: 'passed',
      alignmentChecks: [{ name: 'injection', status: 'passed', value: 0.01 }], processId: 'p-1', processSteps: ['recall', 'score'],
      sourceCount: 1, compliance: 'not_applicable', sourcesStatus: 'validated', status: 'partial', source: 'openai/gpt-4o',
      trust: 'medium', kvrVersion: '2.1', dataSource: 'mixed', dataSourceLabel: 'Memory and model',
    });
  });

  it.each([
    ['X-Vanto-KVR-Compliance', 'OK', 'compliance'],
    ['X-Vanto-KVR-Sources-Status', 'gone', 'sourcesStatus'],
    ['X-Vanto-KVR-Status', 'Verified', 'status'],
    ['X-Vanto-KVR-Trust', 'none', 'trust'],
    ['X-Vanto-KVR-Data-Source', 'web', 'dataSource'],
    ['X-Vanto-KVR-Source', '', 'source'],
    ['X-Vanto-KVR-Version', '', 'kvrVersion'],
    ['X-Vanto-KVR-Data-Source-Label', '', 'dataSourceLabel'],
  ])('%s of %j leaves %s unset', (name, value, field) => {
    expect(parseGatewayHeaders({ [name]: value }).kvr).not.toHaveProperty(field);
  });

  it('reads process steps as a JSON array or a comma list alike', () => {
    const asJson = parseGatewayHeaders({ 'X-Vanto-KVR-Process-Steps': '["a","b"]' }).kvr.processSteps;
    const asList = parseGatewayHeaders({ 'X-Vanto-KVR-Process-Steps': 'a, b' }).kvr.processSteps;
    expect(asJson).toEqual(['a', 'b']);
    expect(asList).toEqual(asJson);
  });

  it('never throws on malformed values', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const info = parseGatewayHeaders({ 'X-Vanto-KVR-Sources': '[{', 'X-Vanto-Recall-Sources': '%%%', 'X-Vanto-Tokens-Saved': '∞' });
    expect(info.kvr.sources).toEqual([]);
    expect(info.recallSources).toEqual([]);
    expect(info.tokensSaved).toBe(0);
  });
});

describe('parseRecallSources', () => {
  it.each([
    ['missing', undefined, []],
    ['blank', '  ', []],
    ['a JSON object', b64({ snippet: 'x' }), []],
    ['full entry', b64([{ snippet: 's', turnNumber: 2, score: 0.8, ts: '2024-01-01', extra: 1 }]), [{ snippet: 's', turnNumber: 2, score: 0.8, ts: '2024-01-01' }]],
    ['without snippet or with an empty one', b64([{ score: 1 }, { snippet: '' }, 'text', { snippet: 'ok' }]), [{ snippet: 'ok' }]],
    ['score as text dropped, snippet kept', b64([{ snippet: 'a', score: '0.5', turnNumber: null, ts: '' }]), [{ snippet: 'a' }]],
    ['UTF-8 text intact', b64([{ snippet: 'Første møte' }]), [{ snippet: 'Første møte' }]],
    ['surrounding blanks', ` ${b64([{ snippet: 'z' }])} `, [{ snippet: 'z' }]],
  ])('%s', (_n, value, expected) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(parseRecallSources(value)).toEqual(expected);
  });

  it.each([['not base64 !'], [b64('not json')]])('logs and gives an empty list for %j', (value) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(parseRecallSources(value)).toEqual([]);
    expect(warn).toHaveBeenCalledWith('[headerParser] parseRecallSources failed:', expect.anything());
  });
});

describe('parseKvrBody', () => {
  it('copies the well-typed members', () => {
    expect(
      parseKvrBody({
        confidence: { score: 91, level: 'high' },
        alignment: { status: 'flagged', checks: [{ name: 'topic_drift', status: 'flagged' }] },
        sources: [{ type: 'web', url: 'https://x' }, { type: 'document' }],
        process: { id: 'pr', steps: ['recall', { name: 'score' }, { name: '' }, 3, ''] },
        compliance: 'ok',
        sources_status: 'available',
        data_source: 'orvex-memory',
        data_source_label: 'From memory',
        data_source_breakdown: { orvex_pct: 70, training_pct: 30 },
      }),
    ).toEqual({
      confidence: 91, level: 'high', alignment: 'flagged', alignmentChecks: [{ name: 'topic_drift', status: 'flagged' }],
      sources: [{ type: 'web', url: 'https://x' }, { type: 'document' }], sourceCount: 2, processId: 'pr',
      processSteps: ['recall', 'score'], compliance: 'ok', sourcesStatus: 'available', dataSource: 'orvex-memory',
      dataSourceLabel: 'From memory', dataSourceBreakdown: { orvex_pct: 70, training_pct: 30 },
    });
  });

  it.each([
    [null, {}],
    ['text', {}],
    [{ confidence: 90, alignment: 'passed', sources: {}, process: 'x' }, {}],
    [{ compliance: 'OK', sources_status: 'gone', data_source: 'web' }, {}],
    [{ data_source_breakdown: { orvex_pct: '70', training_pct: 30 } }, {}],
    [{ confidence: { score: '90', level: 3 } }, {}],
  ])('takes nothing ill-typed from %j', (value, expected) => {
    expect(parseKvrBody(value)).toEqual(expected);
  });
});

describe('classifyChatError', () => {
  const t = (key: string) => `<${key}>`;
  it.each([
    ['auth_error: no provider API key', true, '<chat.routingTransientError>'],
    ['AUTH_ERROR switch to credits', true, '<chat.routingTransientError>'],
    ['auth_error: no provider API key', false, '<chat.noApiKey>'],
    ['auth_error only', true, '<chat.apiError>: auth_error only'],
    ['forbidden_for_customer_type', true, '<chat.modelNotAllowed>'],
    ['Model not allowed for credit customers (api key)', false, '<chat.modelNotAllowed>'],
    ['not allowed for API customers', false, '<chat.modelNotAllowed>'],
    ['not_found_error model: gpt-9', false, '<chat.modelNotFound>'],
    ['{"type":"not_found_error","param":"model"}', false, '<chat.modelNotFound>'],
    ['not_found_error: route', false, '<chat.apiError>: not_found_error: route'],
    ['Missing Authorization header', false, '<chat.noApiKey>'],
    ['Invalid API Key', false, '<chat.noApiKey>'],
    ['Timeout after 30s', false, '<chat.apiError>: Timeout after 30s'],
    [undefined, false, '<chat.apiError>: '],
  ])('%j (proxy %j) → %j', (text, proxy, expected) => {
    expect(classifyChatError(text, proxy, t)).toBe(expected);
  });
});

describe('parseRetryAfter', () => {
  it.each([
    ['nothing', undefined, 60],
    ['null', null, 60],
    ['header map', { 'retry-after': '30' }, 30],
    ['capitalised name', { 'Retry-After': '5' }, 5],
    ['upper-case name', { 'RETRY-AFTER': '9' }, 9],
    ['above the bound', { 'retry-after': '7200' }, 3600],
    ['zero', { 'retry-after': '0' }, 60],
    ['HTTP date', { 'retry-after': 'Wed, 21 Oct 2015 07:28:00 GMT' }, 60],
    ['first present name wins', { 'retry-after': 'soon', 'Retry-After': '5' }, 60],
    ['no member', { other: '1' }, 60],
    ['text with headers', JSON.stringify({ headers: { 'retry-after': '12' } }), 12],
    ['text with capitalised header', JSON.stringify({ headers: { 'Retry-After': '4000' } }), 3600],
    ['body retry_after rounded up', JSON.stringify({ status: 429, body: JSON.stringify({ retry_after: 2.2 }) }), 3],
    ['body retryAfter', JSON.stringify({ body: JSON.stringify({ retryAfter: 8 }) }), 8],
    ['body retry_after as text ignored', JSON.stringify({ body: JSON.stringify({ retry_after: '8', retryAfter: 9 }) }), 60],
    ['body retry_after above the bound', JSON.stringify({ body: JSON.stringify({ retry_after: 99999 }) }), 3600],
    ['header of 0 falls to the body', JSON.stringify({ headers: { 'retry-after': '0' }, body: '{"retry_after":7}' }), 7],
    ['body not JSON', JSON.stringify({ body: '<html>' }), 60],
    ['text not JSON', 'HTTP 429', 60],
  ])('%s', (_n, value, expected) => {
    expect(parseRetryAfter(value as never)).toBe(expected);
  });
});
