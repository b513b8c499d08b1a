// The page's end of the IPC channel to the host.
//
// The host injects an isolated-world script into the top frame; that script
// owns the real channel and hands the page a MessagePort through a
// window-message handshake. Only bridge/host.ts uses this module.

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

function portTransport(port: MessagePort, label: string): Transport {
  return {
    label,
    send(msg) {
      port.postMessage(msg);
    },
    onMessage(handler) {
      // Assigning onmessage starts the port; messages that arrived before
      // this are queued by the port, so none are lost.
      port.onmessage = (e: MessageEvent) => handler(e.data as HostMessage);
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
      resolve(portTransport(port, e.data.label));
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
