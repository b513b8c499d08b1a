// The host bridge: the only module that knows the IPC transport, the host's
// command names and its plugin names. Everything else calls the typed
// functions below (or, for a command without a typed function yet, invoke).
//
// Errors: a call the host refuses rejects with the host's error text as a
// plain string, not an Error, so callers can compare it directly:
//
//   try { await invoke('fs_move', { src, dst }) }
//   catch (e) { if (e === 'Command fs_move not found') … }
//
// When the page cannot reach the host at all (no channel after the connect
// timeout) or a payload cannot be sent, the rejection is a string too,
// starting with "host bridge:".

import { connectTransport, type HostMessage, type Transport } from './transport';

export type HostEvent<T> = { event: string; payload: T };
export type EventHandler<T> = (e: HostEvent<T>) => void;

interface Pending {
  resolve: (value: unknown) => void;
  reject: (error: string) => void;
}

interface Listener {
  handler: EventHandler<unknown>;
  hostId: unknown;
  active: boolean;
}

let connecting: Promise<Transport> | null = null;
let current: Transport | null = null;
let nextId = 1;
const pending = new Map<number, Pending>();
const listeners = new Map<string, Listener[]>();

function errorText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message.startsWith('host bridge:') ? e.message : `host bridge: ${e.message}`;
  return `host bridge: ${String(e)}`;
}

function attach(t: Transport): Transport {
  current = t;
  t.onMessage((m) => {
    // A transport replaced in tests may still deliver; its answers belong to nobody.
    if (t === current) onHostMessage(m);
  });
  return t;
}

function transport(): Promise<Transport> {
  connecting ??= connectTransport().then(attach);
  return connecting;
}

function onHostMessage(m: HostMessage): void {
  if (m.kind === 'answer') {
    const p = pending.get(m.id);
    // Unknown or already answered ids are dropped: each call settles once.
    if (!p) return;
    pending.delete(m.id);
    if (m.ok) p.resolve(m.value);
    else p.reject(typeof m.value === 'string' ? m.value : JSON.stringify(m.value));
  } else if (m.kind === 'events') {
    const lines = m.lines === undefined ? [] : m.lines.split('\n');
    let next = 0;
    for (const item of m.events) {
      if ('count' in item) {
        for (const end = next + item.count; next < end; next++) dispatch(item.event, lines[next]);
      } else {
        dispatch(item.event, item.payload);
      }
    }
  }
}

function dispatch(event: string, payload: unknown): void {
  // The lists are replaced, never changed, so this one is a snapshot:
  // handlers added while dispatching wait for the next event; handlers
  // removed while dispatching are skipped.
  const list = listeners.get(event);
  if (!list) return;
  for (const l of list) {
    if (!l.active) continue;
    try {
      l.handler({ event, payload });
    } catch (err) {
      // One failing handler must not starve the others or later events.
      console.error(`[host] handler for "${event}" threw`, err);
    }
  }
}

/** Connects to the host; the other calls do this on their own when needed. */
export async function connect(): Promise<void> {
  try {
    await transport();
  } catch (e) {
    throw errorText(e);
  }
}

/** The label of this window ("main", "quickchat", …). Available after connect. */
export function currentWindowLabel(): string {
  if (!current) throw new Error('host bridge: not connected yet (await connect() first)');
  return current.label;
}

/**
 * Calls a host command. `args` is the argument object (the empty object when
 * omitted) or raw bytes. Resolves with the host's value; rejects with the
 * host's error text as a plain string.
 */
export async function invoke<T>(cmd: string, args: Record<string, unknown> | Uint8Array = {}): Promise<T> {
  let t: Transport;
  try {
    t = await transport();
  } catch (e) {
    throw errorText(e);
  }
  return new Promise<T>((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve: resolve as (v: unknown) => void, reject });
    try {
      t.send({ id, cmd, payload: args });
    } catch (e) {
      pending.delete(id);
      reject(errorText(e));
    }
  });
}

/** Calls an operation of one of the shell's services ("plugin:<service>|<operation>"). */
export function pluginCall<T>(service: string, operation: string, args?: Record<string, unknown>): Promise<T> {
  return invoke<T>(`plugin:${service}|${operation}`, args);
}

/**
 * Subscribes to a host event. The host sends events to every window (or to
 * one label) and the bridge hands them to the local handlers by name; the
 * host-side listen is still made so the window's capability check applies.
 * Resolves with a function that stops delivery.
 */
export async function listen<T>(event: string, handler: EventHandler<T>): Promise<() => void> {
  await connect();
  const hostId = await pluginCall<unknown>('event', 'listen', { event, target: currentWindowLabel() });
  const l: Listener = { handler: handler as EventHandler<unknown>, hostId, active: true };
  listeners.set(event, [...(listeners.get(event) ?? []), l]);
  return () => removeListener(event, l);
}

/** Stops every subscription of `handler` to `event`. */
export function unlisten<T>(event: string, handler: EventHandler<T>): void {
  for (const l of listeners.get(event) ?? []) {
    if (l.handler === handler) removeListener(event, l);
  }
}

function removeListener(event: string, l: Listener): void {
  if (!l.active) return;
  l.active = false;
  const rest = (listeners.get(event) ?? []).filter((x) => x !== l);
  if (rest.length) listeners.set(event, rest);
  else listeners.delete(event);
  // Local delivery has already stopped; a failure of the host's bookkeeping
  // is of no use to the caller and must not become an unhandled rejection.
  pluginCall('event', 'unlisten', { event, id: l.hostId }).catch(() => {});
}

/** Sends an event to every window. */
export function emit(event: string, payload?: unknown): Promise<void> {
  return pluginCall('event', 'emit', { event, payload: payload ?? null });
}

/** Sends an event to the window with the given label. */
export function emitTo(label: string, event: string, payload?: unknown): Promise<void> {
  return pluginCall('event', 'emit_to', { target: label, event, payload: payload ?? null });
}

// Typed commands. Others are added with the features that call them.

/** The installer's language choice; never fails. */
export function getInstallLocale(): Promise<'nb' | 'en' | null> {
  return invoke('get_install_locale');
}

/** The deep link the app was launched with, handed out once; never fails. */
export function takeLaunchDeeplink(): Promise<string | null> {
  return invoke('take_launch_deeplink');
}

/** Deep links handed over by a second start while this one runs. */
export function listenDeeplinkReceived(handler: EventHandler<unknown>): Promise<() => void> {
  return listen<unknown>('deeplink-received', handler);
}

/** The host's built-in version text. */
export function appVersion(): Promise<string> {
  return pluginCall('app', 'version');
}

/** A row of a select, keyed by column name. */
export type SqlRow = Record<string, unknown>;

export interface SqlExecuteResult {
  rowsAffected: number;
  lastInsertId: number;
}

/** Opens a database of the SQL service; resolves with the identifier later calls use. */
export function sqlLoad(db: string): Promise<string> {
  return pluginCall('sql', 'load', { db });
}

/** Runs a statement with values bound to $1…$N. */
export function sqlExecute(db: string, query: string, values: unknown[] = []): Promise<SqlExecuteResult> {
  return pluginCall('sql', 'execute', { db, query, values });
}

/** Runs a query with values bound to $1…$N; resolves with its rows. */
export function sqlSelect<T = SqlRow>(db: string, query: string, values: unknown[] = []): Promise<T[]> {
  return pluginCall('sql', 'select', { db, query, values });
}

export function sqlClose(db: string): Promise<void> {
  return pluginCall('sql', 'close', { db });
}

/** Writes a credential-store entry (at most 1,280 UTF-16 units). */
export function keychainSet(key: string, value: string): Promise<void> {
  return invoke('store_credential', { key, value });
}

/** Reads a credential-store entry; null when there is none. */
export async function keychainGet(key: string): Promise<string | null> {
  return (await invoke<string | null | undefined>('get_credential', { key })) ?? null;
}

/** Removes a credential-store entry; succeeds when there was none. */
export function keychainDelete(key: string): Promise<void> {
  return invoke('delete_credential', { key });
}

export interface ApiRequest {
  url: string;
  method: string;
  headers: Record<string, string>;
  body?: string | null;
}

export interface ApiResponse {
  status: number;
  body: string;
  /** Names in lower case. */
  headers: Record<string, string>;
}

/** Sends one request through the host's HTTP bridge; a non-2xx status is an answer, not an error. */
export function sendHttpRequest(req: ApiRequest): Promise<ApiResponse> {
  return invoke('http_request', { req: { ...req, body: req.body ?? null } });
}

/** The loopback callback of a browser sign-in: "http://127.0.0.1:19847" and the request target. */
export interface OidcLoginResult {
  url: string;
}

/** Opens the system browser at `url` and waits up to `timeoutSecs` for the loopback callback. */
export function oidcLogin(url: string, timeoutSecs: number): Promise<OidcLoginResult> {
  return invoke('oidc_login', { url, timeoutSecs });
}

/** Ends a waiting browser sign-in within one wait slice; never fails. */
export function oidcCancelCallback(): Promise<void> {
  return invoke('oidc_cancel_callback');
}

/** Opens an address with the system's default handler. */
export function shellOpen(url: string): Promise<void> {
  return pluginCall('shell', 'open', { path: url });
}

/** Window operations the page runs on its own window. */
export type WindowOperation =
  | 'minimize'
  | 'unminimize'
  | 'toggle_maximize'
  | 'double_click_toggle_maximize'
  | 'close'
  | 'hide'
  | 'set_focus'
  | 'start_dragging';

/** Runs a window operation on the calling window. */
export function currentWindowOperation(operation: WindowOperation): Promise<void> {
  return pluginCall('window', operation);
}

/** Runs a window operation on the window with the given label; rejects when there is none. */
export function labelledWindowOperation(label: string, operation: 'show' | 'unminimize' | 'set_focus'): Promise<void> {
  return pluginCall('window', operation, { label });
}

/** The quick-chat window hands a conversation to the main window. */
export const QUICKCHAT_OPEN_IN_MAIN = 'quickchat:open-in-main';

export function emitQuickChatOpenInMain(convId: string | null): Promise<void> {
  return emit(QUICKCHAT_OPEN_IN_MAIN, { convId });
}

export interface FileFilter {
  name: string;
  extensions: string[];
}

/** The native save dialog; resolves with the chosen path, or null when cancelled. */
export async function saveDialog(options: { defaultPath?: string; filters?: FileFilter[] }): Promise<string | null> {
  return (await pluginCall<string | null | undefined>('dialog', 'save', { ...options })) ?? null;
}

/** Writes a text file, replacing it; the folder must exist. */
export function writeTextFile(path: string, contents: string): Promise<void> {
  return invoke('write_text_file', { path, contents });
}

/** Writes a binary file, replacing it; the folder must exist. */
export function writeBinaryFile(path: string, contents: Uint8Array): Promise<void> {
  return invoke('write_binary_file', { path, contents: Array.from(contents) });
}

/** Has the host download, verify and stage an installer; resolves once it is staged. */
export function downloadUpdate(url: string, expectedSha256: string, version: string): Promise<void> {
  return invoke('download_update', { url, expectedSha256, version });
}

/** Starts the staged installer; the page ends the process after it resolves. */
export function applyPendingUpdateNow(): Promise<void> {
  return invoke('apply_pending_update_now');
}

/** Ends the whole process with `code` (window main only). */
export function exitProcess(code: number): Promise<void> {
  return pluginCall('process', 'exit', { code });
}

/**
 * Test seam: replaces the channel to the host (null: back to the real one)
 * and forgets every pending call and listener.
 */
export function __setTransportForTests(t: Transport | null): void {
  pending.clear();
  listeners.clear();
  nextId = 1;
  current = null;
  connecting = t ? Promise.resolve(attach(t)) : null;
}
