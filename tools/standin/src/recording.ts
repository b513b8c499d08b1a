// Every request that reaches the HTTPS side, kept in arrival order for tests
// to read back.
import type { IncomingMessage } from "node:http";
import type { TLSSocket } from "node:tls";

export interface RecordedRequest {
  seq: number;
  time: string;
  method: string;
  /** The Host header as sent (with any port). */
  host: string;
  /** The name the client asked for in the TLS handshake. */
  sni: string | null;
  /** The request target as sent: path and query. */
  path: string;
  /** Every header line in order, repeats kept; values are the bytes as Latin-1 text. */
  headers: [string, string][];
  /** The body as UTF-8 text (lossy) and as exact bytes. */
  body: string;
  bodyBase64: string;
  /** The script that answered, or null for a built-in or the default answer. */
  scriptId: number | null;
  /** The answer's status; null while unanswered or for a silent script. */
  status: number | null;
}

export class Recorder {
  private requests: RecordedRequest[] = [];
  private nextSeq = 1;

  record(req: IncomingMessage, body: Buffer): RecordedRequest {
    const headers: [string, string][] = [];
    for (let i = 0; i + 1 < req.rawHeaders.length; i += 2) headers.push([req.rawHeaders[i], req.rawHeaders[i + 1]]);
    const socket = req.socket as TLSSocket;
    const entry: RecordedRequest = {
      seq: this.nextSeq++,
      time: new Date().toISOString(),
      method: req.method ?? "",
      host: req.headers.host ?? "",
      sni: typeof socket.servername === "string" ? socket.servername : null,
      path: req.url ?? "",
      headers,
      body: body.toString("utf8"),
      bodyBase64: body.toString("base64"),
      scriptId: null,
      status: null,
    };
    this.requests.push(entry);
    return entry;
  }

  list(sinceSeq = 0): RecordedRequest[] {
    return this.requests.filter((r) => r.seq > sinceSeq);
  }

  clear(): void {
    this.requests = [];
  }
}
