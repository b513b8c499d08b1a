// The durable queue of writes to the maker's service. Rows survive restarts;
// each window's worker retries due rows with back-off until they are
// accepted, refused for good, or given up.
import { sendHttpRequest } from '../../bridge/host';
import { getCurrentUserId } from '../access/currentUser';
import { getAccessToken } from '../auth/accessToken';
import { getDb } from '../db/database';
import { siteOrigin } from '../settings/siteLinks';
import { moduleState } from '../../shared/state/moduleState';

export interface OutboxRequest {
  /** An absolute http(s) address or a path on the account site. */
  endpoint: string;
  method: string;
  body?: unknown;
  headers?: Record<string, string>;
  kind: string;
  dedupeKey?: string;
  /** The user whose account the write belongs to; sent only while that user is signed in. */
  owner?: string;
}

export interface OutboxRow {
  id: string;
  endpoint: string;
  method: string;
  body: string | null;
  headers: Record<string, string>;
  createdAt: string;
  attempts: number;
  nextRetryAt: string;
  lastError: string | null;
  kind: string;
  dedupeKey: string | null;
}

/** Wait after a failed send, by the attempts counted before it. */
export const OUTBOX_BACKOFF_MS = [60_000, 300_000, 900_000, 3_600_000, 14_400_000] as const;
export const OUTBOX_MAX_ATTEMPTS = 6;
const WORKER_INTERVAL_MS = 60_000;

export function newOutboxId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10).padEnd(8, '0')}`;
}

export function resolveOutboxEndpoint(endpoint: string): string {
  if (/^https?:\/\//i.test(endpoint)) return endpoint;
  return siteOrigin() + (endpoint.startsWith('/') ? endpoint : `/${endpoint}`);
}

// The token goes only to the account site (port included), never to
// another absolute address a writer may have queued.
function isSiteAddress(url: string): boolean {
  try {
    return new URL(url).origin === new URL(siteOrigin()).origin;
  } catch {
    return false;
  }
}

// The owner travels with the row's headers and is taken out before sending.
const OWNER_HEADER = 'X-Tvk-Queued-For';

const ownerOf = (headers: Record<string, string>): string | null => headers[OWNER_HEADER] ?? null;

const hasHeader = (headers: Record<string, string>, name: string) =>
  Object.keys(headers).some((k) => k.toLowerCase() === name.toLowerCase());

const bodyText = (body: unknown): string | null =>
  body === undefined || body === null ? null : typeof body === 'string' ? body : JSON.stringify(body);

const isRetryable = (status: number) => status < 400 || status > 499 || [401, 408, 425, 429].includes(status);

async function requestHeaders(url: string, given: Record<string, string>, body: string | null) {
  const { [OWNER_HEADER]: _owner, ...rest } = given;
  const headers: Record<string, string> = { Accept: 'application/json', ...rest };
  if (body !== null && !hasHeader(headers, 'Content-Type')) headers['Content-Type'] = 'application/json';
  if (isSiteAddress(url)) {
    const token = await getAccessToken();
    if (token) {
      for (const k of Object.keys(headers)) if (k.toLowerCase() === 'authorization') delete headers[k];
      headers.Authorization = `Bearer ${token}`;
    }
  }
  return headers;
}

export async function enqueueOutbox(request: OutboxRequest): Promise<string> {
  const id = newOutboxId();
  const now = new Date().toISOString();
  // A stored token would outlive its expiry and sign-out; the worker adds the current one.
  const headers = Object.fromEntries(
    Object.entries(request.headers ?? {}).filter(([k]) => k.toLowerCase() !== 'authorization'),
  );
  if (request.owner) headers[OWNER_HEADER] = request.owner;
  const db = await getDb();
  if (request.dedupeKey !== undefined) await removeQueued(request.kind, request.dedupeKey);
  await db.execute(
    `INSERT INTO outbox (id, endpoint, method, body, headers, created_at, attempts, next_retry_at, last_error, kind, dedupe_key)
     VALUES ($1, $2, $3, $4, $5, $6, 0, $7, NULL, $8, $9)`,
    [id, request.endpoint, request.method, bodyText(request.body), JSON.stringify(headers), now, now, request.kind, request.dedupeKey ?? null],
  );
  return id;
}

/** Drops the queued writes of one kind and dedupe key. */
export async function removeQueued(kind: string, dedupeKey: string): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM outbox WHERE kind = $1 AND dedupe_key = $2', [kind, dedupeKey]);
}

export type DeliveryResult = 'ok' | 'retry' | 'gave-up';

export async function deliverOutboxRow(row: OutboxRow): Promise<DeliveryResult> {
  const url = resolveOutboxEndpoint(row.endpoint);
  const headers = await requestHeaders(url, row.headers, row.body);
  headers['Idempotency-Key'] = row.id;
  const db = await getDb();

  let error: string;
  try {
    const answer = await sendHttpRequest({ url, method: row.method, headers, body: row.body });
    if (answer.status >= 200 && answer.status <= 299) {
      await db.execute('DELETE FROM outbox WHERE id = $1', [row.id]);
      return 'ok';
    }
    if (!isRetryable(answer.status)) {
      await db.execute('DELETE FROM outbox WHERE id = $1', [row.id]);
      console.warn(`[outbox] ${row.kind} ${row.method} ${url} → ${answer.status}, dropping (non-retryable)`);
      return 'ok';
    }
    error = `HTTP ${answer.status}: ${answer.body.slice(0, 200)}`;
  } catch (e) {
    error = e instanceof Error ? e.message : String(e);
  }

  const attempts = row.attempts + 1;
  if (attempts >= OUTBOX_MAX_ATTEMPTS) {
    await db.execute('UPDATE outbox SET attempts = $1, last_error = $2 WHERE id = $3', [attempts, error, row.id]);
    console.warn(`[outbox] ${row.kind} gave up after ${attempts} attempts:`, error);
    return 'gave-up';
  }
  const wait = OUTBOX_BACKOFF_MS[Math.min(row.attempts, OUTBOX_BACKOFF_MS.length - 1)]!;
  await db.execute('UPDATE outbox SET attempts = $1, next_retry_at = $2, last_error = $3 WHERE id = $4', [
    attempts,
    new Date(Date.now() + wait).toISOString(),
    error,
    row.id,
  ]);
  return 'retry';
}

const state = moduleState('outbox', () => ({
  passRunning: null as Promise<void> | null,
  passAgain: false,
  workerStarted: false,
}));

/**
 * One delivery pass over the due rows, oldest first; at most one per window at
 * a time. A call during a pass waits for it, and one more pass follows, since
 * rows queued meanwhile were not in the running pass's list.
 */
export function processOutbox(): Promise<void> {
  const running = state.getState().passRunning;
  if (running) {
    state.setState({ passAgain: true });
    return running;
  }
  const passRunning = (async () => {
    do {
      state.setState({ passAgain: false });
      await runPass();
    } while (state.getState().passAgain);
  })().finally(() => {
    state.setState({ passRunning: null });
  });
  state.setState({ passRunning });
  return passRunning;
}

async function runPass(): Promise<void> {
  const db = await getDb();
  const rows = await db.select<Record<string, unknown>>(
    'SELECT * FROM outbox WHERE attempts < $1 AND next_retry_at <= $2 ORDER BY created_at ASC',
    [OUTBOX_MAX_ATTEMPTS, new Date().toISOString()],
  );
  for (const raw of rows) {
    let headers: Record<string, string>;
    try {
      headers = JSON.parse((raw.headers as string | null) ?? '{}') as Record<string, string>;
    } catch (e) {
      console.warn(`[outbox] parseRow: corrupt headers for ${raw.id}, dropping row:`, e);
      await db.execute('DELETE FROM outbox WHERE id = $1', [raw.id]);
      continue;
    }
    const row: OutboxRow = {
      id: raw.id as string,
      endpoint: raw.endpoint as string,
      method: raw.method as string,
      body: (raw.body as string | null) ?? null,
      headers: headers ?? {},
      createdAt: raw.created_at as string,
      attempts: raw.attempts as number,
      nextRetryAt: raw.next_retry_at as string,
      lastError: (raw.last_error as string | null) ?? null,
      kind: raw.kind as string,
      dedupeKey: (raw.dedupe_key as string | null) ?? null,
    };
    // Another user's writes wait for that user; they never go out under this account.
    const owner = ownerOf(row.headers);
    if (owner !== null && owner !== (await getCurrentUserId())) continue;
    // A failing service is not hit with the whole queue: later rows wait.
    if ((await deliverOutboxRow(row)) === 'retry') return;
  }
}


/** Runs a pass now, every minute, and when the window becomes visible or gains the focus. */
export function startOutboxWorker(): void {
  if (state.getState().workerStarted) return;
  state.setState({ workerStarted: true });
  const pass = () => {
    processOutbox().catch((e) => console.warn('[outbox] pass failed:', e));
  };
  pass();
  setInterval(pass, WORKER_INTERVAL_MS);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') pass();
  });
  window.addEventListener('focus', pass);
}

/** One direct send; queues the write when the failure may pass later. True when accepted. */
export async function sendOrEnqueue(request: OutboxRequest): Promise<boolean> {
  const url = resolveOutboxEndpoint(request.endpoint);
  const body = bodyText(request.body);
  const headers = await requestHeaders(url, request.headers ?? {}, body);
  try {
    const answer = await sendHttpRequest({ url, method: request.method, headers, body });
    if (answer.status >= 200 && answer.status <= 299) {
      // A queued older write of the same thing must not replay over this one.
      if (request.dedupeKey !== undefined) await removeQueued(request.kind, request.dedupeKey);
      return true;
    }
    if (!isRetryable(answer.status)) {
      console.warn(`[outbox] ${request.kind} ${request.method} → ${answer.status}, NOT enqueuing (non-retryable)`);
      return false;
    }
  } catch (e) {
    console.warn(`[outbox] ${request.kind} direct attempt threw, falling back to queue:`, e);
  }
  await enqueueOutbox(request);
  return false;
}

export async function countPendingOutbox(): Promise<number> {
  const db = await getDb();
  const rows = await db.select<{ n: number }>('SELECT COUNT(*) AS n FROM outbox WHERE attempts < $1', [OUTBOX_MAX_ATTEMPTS]);
  return rows[0]?.n ?? 0;
}

export async function countGaveUpOutbox(): Promise<number> {
  const db = await getDb();
  const rows = await db.select<{ n: number }>('SELECT COUNT(*) AS n FROM outbox WHERE attempts >= $1', [OUTBOX_MAX_ATTEMPTS]);
  return rows[0]?.n ?? 0;
}
