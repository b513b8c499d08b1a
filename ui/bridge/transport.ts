// The page's end of the IPC channel to the host.
//
// The host injects an isolated-world script into the top frame; that script
// owns the real channel and hands the page a MessagePort through a
// window-message handshake. Calls then go to that script as messages the
// window posts to itself: a MessagePort message travels through another
// process in this engine (about 1 ms a call), a window's message to itself
// does not. The script takes them only from the top document at our origin.
// Answers and events come back straight into the page's world, through the
// inbox the host puts into the top frame before any page script runs; only
// the first listener gets it, and that is this module. The port carries only
// the script's answer to a call the host could not read. Only bridge/host.ts
// uses it.

export type HostMessage =
  | { kind: 'answer'; id: number; ok: boolean; value: unknown }
  | { kind: 'events'; events: HostEvent[]; lines?: string };

/**
 * One queued event, or a run of `count` events of one name whose payloads
 * are single-line texts: the next `count` lines of the message's `lines`,
 * which holds every run's lines joined by "\n" (a streamed answer is
 * thousands of them).
 */
export type HostEvent = { event: string; payload: unknown } | { event: string; count: number };

export interface Transport {
  send(msg: { id: number; cmd: string; payload: unknown }): void;
  onMessage(handler: (m: HostMessage) => void): void;
  label: string;
}

export const HELLO_INTERVAL_MS = 50;
export const CONNECT_TIMEOUT_MS = 10_000;

interface PortOffer {
  tvk: 'port';
  label: string;
}

function isPortOffer(e: MessageEvent): e is MessageEvent<PortOffer> {
  // Only our own window at our own origin may hand over the port; anything
  // else posting to us (other frames, stray messages) is ignored.
  return (
    e.source === window &&
    e.origin === location.origin &&
    typeof e.data === 'object' &&
    e.data !== null &&
    e.data.tvk === 'port' &&
    typeof e.data.label === 'string'
  );
}

/** The host's inbox in the page's world (see the host's bridge script). */
interface Inbox {
  listen(receive: (m: unknown) => void): void;
}

function hostInbox(): Inbox | undefined {
  return (window as unknown as { __tvkInbox?: Inbox }).__tvkInbox;
}

/**
 * A mark of this document in the ids of its calls: the inbox outlives no
 * document, but an answer the host sends as the page reloads would otherwise
 * settle the new page's call of the same number.
 */
function documentMark(): string {
  return Array.from(crypto.getRandomValues(new Uint32Array(2)), (n) => n.toString(36)).join('');
}

function hostTransport(port: MessagePort, inbox: Inbox, label: string): Transport {
  const prefix = `${documentMark()}.`;
  return {
    label,
    send(msg) {
      window.postMessage({ tvk: 'call', call: { ...msg, id: prefix + String(msg.id) } }, location.origin);
    },
    onMessage(handler) {
      const receive = (data: unknown) => {
        const m = data as { kind?: unknown; id?: unknown };
        if (m?.kind === 'answer') {
          // Another document's answer, or no answer of ours at all.
          const ours = typeof m.id === 'string' && m.id.startsWith(prefix) ? m.id.slice(prefix.length) : '';
          if (!/^\d+$/.test(ours)) return;
          handler({ ...(m as Extract<HostMessage, { kind: 'answer' }>), id: Number(ours) });
        } else if (m?.kind === 'events') {
          handler(m as HostMessage);
        }
      };
      inbox.listen(receive);
      // The isolated script answers over the port a call the host could not read.
      // Assigning onmessage starts the port; messages that arrived before
      // this are queued by the port, so none are lost.
      port.onmessage = (e: MessageEvent) => receive(e.data);
    },
  };
}

/**
 * Waits for the host's port. The isolated script may load before or after the
 * page, so the page keeps saying hello until the port arrives.
 */
export function connectTransport(): Promise<Transport> {
  return new Promise<Transport>((resolve, reject) => {
    const sayHello = () => window.postMessage({ tvk: 'hello' }, location.origin);

    const finish = () => {
      window.removeEventListener('message', onWindowMessage);
      clearInterval(helloTimer);
      clearTimeout(giveUpTimer);
    };

    const onWindowMessage = (e: MessageEvent) => {
      const port = e.ports[0];
      if (!isPortOffer(e) || !port) return;
      finish();
      const inbox = hostInbox();
      if (inbox) resolve(hostTransport(port, inbox, e.data.label));
      else reject(new Error('host bridge: the host offered a channel but no inbox for its answers'));
    };

    window.addEventListener('message', onWindowMessage);
    const helloTimer = setInterval(sayHello, HELLO_INTERVAL_MS);
    const giveUpTimer = setTimeout(() => {
      finish();
      reject(
        new Error(
          `host bridge: no channel from the host after ${CONNECT_TIMEOUT_MS / 1000} s ` +
            '(the page is not running inside the desktop host)',
        ),
      );
    }, CONNECT_TIMEOUT_MS);
    sayHello();
  });
}
