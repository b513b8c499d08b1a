// In-memory host for page tests: the real bridge (bridge/host.ts) runs on top
// of it, so tests see exactly the calls the page makes and can answer them.

import { __setTransportForTests } from '../bridge/host';
import type { HostMessage, Transport } from '../bridge/transport';

export interface HostCall {
  cmd: string;
  payload: unknown;
}

/**
 * Answers one call. Return (or resolve) the value to answer with; throw (or
 * reject) with a string to answer with that error text.
 */
export type CommandHandler = (payload: any, host: FakeHost) => unknown;

export interface FakeHost {
  readonly label: string;
  /** Every call the page made, in order. */
  readonly calls: HostCall[];
  /** Payloads of the calls of one command, in order. */
  callsOf(cmd: string): unknown[];
  /** Registers (or replaces) the handler of a command or plugin call. */
  handle(cmd: string, handler: CommandHandler): void;
  /** Sends events to the page as one batch, at once. */
  fireEvents(events: { event: string; payload?: unknown }[]): void;
  fireEvent(event: string, payload?: unknown): void;
  /** Sends a raw message to the page, at once. */
  deliver(m: HostMessage): void;
}

export function createFakeHost(label = 'main'): { host: FakeHost; transport: Transport } {
  let toPage: ((m: HostMessage) => void) | null = null;
  const handlers = new Map<string, CommandHandler>();
  let nextListenerId = 1;

  const host: FakeHost = {
    label,
    calls: [],
    callsOf: (cmd) => host.calls.filter((c) => c.cmd === cmd).map((c) => c.payload),
    handle: (cmd, handler) => void handlers.set(cmd, handler),
    fireEvents: (events) =>
      host.deliver({ kind: 'events', events: events.map((e) => ({ event: e.event, payload: e.payload ?? null })) }),
    fireEvent: (event, payload) => host.fireEvents([{ event, payload }]),
    deliver: (m) => {
      if (!toPage) throw new Error('fake host: the bridge has not attached yet');
      toPage(m);
    },
  };

  // The event service behaves like the real one: emit reaches every window
  // (this one included), emit_to only the window with that label.
  host.handle('plugin:event|listen', () => nextListenerId++);
  host.handle('plugin:event|unlisten', () => null);
  host.handle('plugin:event|emit', (p) => {
    host.fireEvent(p.event, p.payload);
    return null;
  });
  host.handle('plugin:event|emit_to', (p) => {
    if (p.target === label) host.fireEvent(p.event, p.payload);
    return null;
  });

  const transport: Transport = {
    label,
    onMessage: (handler) => {
      toPage = handler;
    },
    send: ({ id, cmd, payload }) => {
      host.calls.push({ cmd, payload });
      const handler = handlers.get(cmd);
      const answer = handler
        ? Promise.resolve().then(() => handler(payload, host))
        : Promise.reject(`Command ${cmd} not found`);
      // Answers arrive as later tasks, as they do over the real port.
      answer.then(
        (value) => setTimeout(() => host.deliver({ kind: 'answer', id, ok: true, value: value ?? null })),
        (error) => setTimeout(() => host.deliver({ kind: 'answer', id, ok: false, value: typeof error === 'string' ? error : String(error) })),
      );
    },
  };
  return { host, transport };
}

/** Puts a fresh fake host behind the bridge for the current test. */
export function installFakeHost(label = 'main'): FakeHost {
  const { host, transport } = createFakeHost(label);
  __setTransportForTests(transport);
  return host;
}
