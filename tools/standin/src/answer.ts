// Writes a scripted answer straight onto the connection, so header values can
// hold any byte (TAB, DEL, bytes of 0x80 and above) and a body can stop
// short. Every scripted answer closes its connection when done.
import type { Socket } from "node:net";

import { fillFraming, writeFill } from "./filler.ts";
import { pieceBytes, toBuffer, type Script } from "./scripting.ts";

const REASONS: Record<number, string> = {
  200: "OK", 201: "Created", 204: "No Content", 301: "Moved Permanently", 302: "Found",
  304: "Not Modified", 400: "Bad Request", 401: "Unauthorized", 403: "Forbidden", 404: "Not Found",
  409: "Conflict", 429: "Too Many Requests", 500: "Internal Server Error", 502: "Bad Gateway",
  503: "Service Unavailable",
};

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function write(socket: Socket, data: Buffer): Promise<void> {
  return new Promise((resolve, reject) => {
    if (socket.destroyed) return reject(new Error("connection closed"));
    socket.write(data, (err) => (err ? reject(err) : resolve()));
  });
}

function head(script: Script, framing: [string, string] | null): Buffer {
  const status = script.status ?? 200;
  const lines: Buffer[] = [Buffer.from(`HTTP/1.1 ${status} ${script.reason ?? REASONS[status] ?? "Status"}\r\n`, "latin1")];
  const given = new Set<string>();
  for (const [name, value] of script.headers ?? []) {
    given.add(name.toLowerCase());
    lines.push(Buffer.from(`${name}: `, "latin1"), toBuffer(value), Buffer.from("\r\n", "latin1"));
  }
  // The script's own framing headers win, so a test can also send wrong ones.
  if (framing && !given.has("content-length") && !given.has("transfer-encoding")) {
    lines.push(Buffer.from(`${framing[0]}: ${framing[1]}\r\n`, "latin1"));
  }
  if (!given.has("connection")) lines.push(Buffer.from("Connection: close\r\n", "latin1"));
  lines.push(Buffer.from("\r\n", "latin1"));
  return Buffer.concat(lines);
}

export async function writeAnswer(socket: Socket, script: Script, isHead: boolean): Promise<void> {
  if (script.silence) return;
  if (script.delayMs) await sleep(script.delayMs);
  try {
    if (script.fill) {
      await write(socket, head(script, fillFraming(script.fill)));
      if (!isHead) await writeFill(socket, script.fill);
    } else if (script.pieces) {
      await write(socket, head(script, ["Transfer-Encoding", "chunked"]));
      for (const piece of script.pieces) {
        if (piece.delayMs) await sleep(piece.delayMs);
        const bytes = pieceBytes(piece);
        if (bytes.length === 0) continue;  // an empty chunk would end the body
        await write(socket, Buffer.concat([Buffer.from(`${bytes.length.toString(16)}\r\n`), bytes, Buffer.from("\r\n")]));
      }
      if (script.drop) return void socket.destroy();
      await write(socket, Buffer.from("0\r\n\r\n"));
    } else {
      const body = script.body === undefined ? Buffer.alloc(0) : toBuffer(script.body);
      await write(socket, head(script, ["Content-Length", String(body.length)]));
      if (isHead) {
        // no body after a HEAD request
      } else if (script.dropAfterBytes !== undefined || script.drop) {
        await write(socket, body.subarray(0, script.dropAfterBytes ?? 0));
        return void socket.destroy();
      } else {
        await write(socket, body);
      }
    }
    socket.end();
  } catch {
    // The client went away first; nothing is left to answer.
    socket.destroy();
  }
}
