import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb } from '../db/database';
import { useSettingsStore } from '../settings/settingsStore';
import { answer, installDataHost, type DataHost } from '../../test/dataHost';
import {
  countGaveUpOutbox,
  countPendingOutbox,
  enqueueOutbox,
  processOutbox,
  resolveOutboxEndpoint,
  sendOrEnqueue,
  startOutboxWorker,
  type OutboxRequest,
} from './outbox';
import { resetModuleStates } from '../../shared/state/moduleState';

let data: DataHost;
const SITE = 'https://127.0.0.1:8443';
const MINUTE = 60_000;

beforeEach(async () => {
  data = installDataHost({ AUTH_TOKEN: 'tok-1' });
  resetModuleStates('outbox');
  useSettingsStore.setState({ authUrl: `${SITE}/api/auth` });
  await getDb();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  data.sqlite.close();
});

const rows = () => data.sqlite.raw.prepare('SELECT * FROM outbox ORDER BY created_at').all() as any[];
const theme = (value: string): OutboxRequest => ({
  endpoint: '/api/me/theme',
  method: 'PUT',
  body: { theme: value },
  kind: 'theme',
  dedupeKey: 'theme',
});

describe('resolveOutboxEndpoint', () => {
  it.each([
    ['api/me/theme', `${SITE}/api/me/theme`],
    ['/api/me/theme', `${SITE}/api/me/theme`],
    ['HTTPS://other.example/x', 'HTTPS://other.example/x'],
    ['http://other.example/x', 'http://other.example/x'],
  ])('%s → %s', (endpoint, url) => {
    expect(resolveOutboxEndpoint(endpoint)).toBe(url);
  });
});

describe('enqueueOutbox', () => {
  it('stores a due row with the body as JSON text and never an Authorization header', async () => {
    const id = await enqueueOutbox({ ...theme('dark'), headers: { authorization: 'Bearer stale', 'X-A': '1' } });
    const [row] = rows();
    expect(row).toMatchObject({ id, attempts: 0, body: '{"theme":"dark"}', headers: '{"X-A":"1"}', last_error: null });
    expect(row.next_retry_at).toBe(row.created_at);
  });

  it('replaces a queued row of the same kind and dedupe key, whatever its attempts', async () => {
    await enqueueOutbox(theme('dark'));
    data.sqlite.raw.prepare('UPDATE outbox SET attempts = 3').run();
    await enqueueOutbox({ ...theme('x'), dedupeKey: 'other' });
    const newest = await enqueueOutbox(theme('light'));
    expect(rows().map((r) => [r.id === newest, r.dedupe_key, r.body])).toEqual([
      [false, 'other', '{"theme":"x"}'],
      [true, 'theme', '{"theme":"light"}'],
    ]);
  });
});

describe('a delivery pass', () => {
  it('sends with the current token and Idempotency-Key = row id, then deletes the row', async () => {
    const id = await enqueueOutbox(theme('dark'));
    await processOutbox();
    expect(data.requests).toEqual([
      {
        url: `${SITE}/api/me/theme`,
        method: 'PUT',
        body: '{"theme":"dark"}',
        headers: {
          Accept: 'application/json',
          'Content-Type': 'application/json',
          Authorization: 'Bearer tok-1',
          'Idempotency-Key': id,
        },
      },
    ]);
    expect(rows()).toEqual([]);
  });

  it('sends no token to an address off the account site', async () => {
    await enqueueOutbox({ endpoint: 'https://elsewhere.example/hook', method: 'POST', kind: 'k' });
    await enqueueOutbox({ endpoint: 'https://127.0.0.1:9999/x', method: 'POST', kind: 'k' });
    await processOutbox();
    expect(data.requests.map((r) => r.headers.Authorization)).toEqual([undefined, undefined]);
  });

  it.each([
    [200, 'deleted'],
    [204, 'deleted'],
    [404, 'deleted'],
    [403, 'deleted'],
    [401, 'retried'],
    [408, 'retried'],
    [425, 'retried'],
    [429, 'retried'],
    [500, 'retried'],
  ])('an answer of %i is %s', async (status, outcome) => {
    await enqueueOutbox(theme('dark'));
    data.respond = () => answer(status, 'x'.repeat(300));
    await processOutbox();
    if (outcome === 'deleted') expect(rows()).toEqual([]);
    else expect(rows()[0]).toMatchObject({ attempts: 1, last_error: `HTTP ${status}: ${'x'.repeat(200)}` });
  });

  it('keeps the bridge failure text of a failed call', async () => {
    await enqueueOutbox(theme('dark'));
    data.respond = () => {
      throw 'error sending request for url';
    };
    await processOutbox();
    expect(rows()[0]).toMatchObject({ attempts: 1, last_error: 'error sending request for url' });
  });

  it('stops at the first row to retry, oldest first', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    for (const kind of ['a', 'b', 'c']) {
      await enqueueOutbox({ endpoint: `/${kind}`, method: 'POST', kind });
      vi.advanceTimersByTime(1);
    }
    data.respond = () => answer(500);
    await processOutbox();
    expect(data.requests.map((r) => r.url)).toEqual([`${SITE}/a`]);
  });

  it('drops a row with damaged headers and goes on', async () => {
    await enqueueOutbox({ endpoint: '/a', method: 'POST', kind: 'a' });
    data.sqlite.raw.prepare("UPDATE outbox SET headers = '{oops'").run();
    await enqueueOutbox({ endpoint: '/b', method: 'POST', kind: 'b' });
    await processOutbox();
    expect(data.requests.map((r) => r.url)).toEqual([`${SITE}/b`]);
    expect(rows()).toEqual([]);
  });

  it('backs off 1 min, 5 min, 15 min, 1 h, 4 h and gives up at the sixth failure for good', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2030-01-01T00:00:00.000Z'));
    await enqueueOutbox(theme('dark'));
    data.respond = () => answer(503, 'down');
    const waits: number[] = [];
    for (let i = 0; i < 5; i++) {
      await processOutbox();
      const row = rows()[0];
      expect(row.attempts).toBe(i + 1);
      waits.push(Date.parse(row.next_retry_at) - Date.now());
      // Not due a moment earlier.
      vi.setSystemTime(Date.parse(row.next_retry_at) - 1);
      await processOutbox();
      expect(data.requests).toHaveLength(i + 1);
      vi.setSystemTime(Date.parse(row.next_retry_at));
    }
    expect(waits).toEqual([1, 5, 15, 60, 240].map((m) => m * MINUTE));

    await processOutbox();
    const given = rows()[0];
    expect(given).toMatchObject({ attempts: 6, last_error: 'HTTP 503: down' });
    expect(console.warn).toHaveBeenCalledWith('[outbox] theme gave up after 6 attempts:', 'HTTP 503: down');
    expect([await countPendingOutbox(), await countGaveUpOutbox()]).toEqual([0, 1]);

    vi.setSystemTime(Date.parse('2031-01-01T00:00:00.000Z'));
    data.respond = () => answer(200);
    await processOutbox();
    expect(data.requests).toHaveLength(6);
  });

  it('runs one pass at a time in a window', async () => {
    await enqueueOutbox(theme('dark'));
    await Promise.all([processOutbox(), processOutbox()]);
    expect(data.requests).toHaveLength(1);
  });
});

describe('sendOrEnqueue', () => {
  it('sends once directly without an Idempotency-Key and queues nothing on success', async () => {
    expect(await sendOrEnqueue(theme('dark'))).toBe(true);
    expect(data.requests[0]!.headers).toEqual({
      Accept: 'application/json',
      'Content-Type': 'application/json',
      Authorization: 'Bearer tok-1',
    });
    expect(rows()).toEqual([]);
  });

  it.each([
    [401, 1],
    [500, 1],
    [403, 0],
    [404, 0],
  ])('with an answer of %i queues %i row(s)', async (status, queued) => {
    data.respond = () => answer(status);
    expect(await sendOrEnqueue(theme('dark'))).toBe(false);
    expect(rows()).toHaveLength(queued);
  });

  it('queues when the call itself fails, and the worker sends it later with its row id', async () => {
    data.respond = () => {
      throw 'connection refused';
    };
    expect(await sendOrEnqueue(theme('dark'))).toBe(false);
    const [row] = rows();
    data.respond = () => answer(200);
    await processOutbox();
    expect(data.requests.map((r) => r.headers['Idempotency-Key'])).toEqual([undefined, row.id]);
    expect(rows()).toEqual([]);
  });

  it('a successful direct write removes a queued older write of the same kind and dedupe key', async () => {
    await enqueueOutbox(theme('dark'));
    await enqueueOutbox({ endpoint: '/api/me/currency', method: 'PUT', kind: 'currency', dedupeKey: 'currency' });
    expect(await sendOrEnqueue(theme('light'))).toBe(true);
    expect(rows().map((r) => r.kind)).toEqual(['currency']);
  });

  it('sends no token to another absolute address', async () => {
    await sendOrEnqueue({ endpoint: 'https://elsewhere.example/x', method: 'GET', kind: 'k' });
    expect(data.requests[0]!.headers.Authorization).toBeUndefined();
  });
});

describe('startOutboxWorker', () => {
  it('passes at once, every 60 s, on visibility and on focus, and only once per window', async () => {
    vi.useFakeTimers({ toFake: ['setInterval'] });
    const passes = () => data.host.callsOf('plugin:sql|select').filter((p: any) => p.query.includes('next_retry_at <=')).length;
    const settle = () => new Promise((r) => setTimeout(r, 20));

    startOutboxWorker();
    startOutboxWorker();
    await settle();
    expect(passes()).toBe(1);

    vi.advanceTimersByTime(60_000);
    await settle();
    expect(passes()).toBe(2);

    document.dispatchEvent(new Event('visibilitychange'));
    await settle();
    window.dispatchEvent(new Event('focus'));
    await settle();
    expect(passes()).toBe(4);
  });
});

describe('rows survive a restart', () => {
  it('a queued row is still there for a new window and is sent when the service recovers', async () => {
    data.respond = () => answer(503);
    await sendOrEnqueue(theme('dark'));
    // A new window over the same file.
    resetModuleStates('database', 'outbox');
    data.respond = () => answer(200);
    await processOutbox();
    expect(data.requests).toHaveLength(2);
    expect(rows()).toEqual([]);
  });
});

describe('a call during a pass', () => {
  it('waits for it, and a row queued meanwhile goes out in the pass that follows', async () => {
    let release = () => {};
    data.respond = (req) =>
      req.body === '{"theme":"dark"}' ? new Promise((resolve) => (release = () => resolve(answer(200)))) : answer(200);
    await enqueueOutbox(theme('dark'));
    const first = processOutbox();
    await vi.waitFor(() => expect(data.requests).toHaveLength(1));
    await enqueueOutbox({ endpoint: '/api/me/currency', method: 'PUT', body: { currency: 'NOK' }, kind: 'currency' });
    const second = processOutbox();
    release();
    await Promise.all([first, second]);
    expect(data.requests.map((r) => r.body)).toEqual(['{"theme":"dark"}', '{"currency":"NOK"}']);
    expect(rows()).toEqual([]);
  });
});
