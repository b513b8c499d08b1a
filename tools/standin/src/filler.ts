// A generated body of any size (gigabytes), written as fast as the client
// reads it and never held whole: for tests of what a client keeps.
import type { Socket } from "node:net";

export interface Fill {
  /** Body size in bytes. */
  bytes: number;
  /** Announce the size with Content-Length; else the body is sent chunked. */
  announce?: boolean;
}

export function checkFill(value: unknown): string | null {
  const f = value as Record<string, unknown>;
  if (typeof value !== "object" || value === null || !Number.isSafeInteger(f.bytes) || (f.bytes as number) < 0)
    return "fill is { bytes, announce? } with a whole number of bytes";
  return null;
}

export function fillFraming(fill: Fill): [string, string] {
  return fill.announce ? ["Content-Length", String(fill.bytes)] : ["Transfer-Encoding", "chunked"];
}

function write(socket: Socket, data: Buffer): Promise<void> {
  return new Promise((resolve, reject) => {
    if (socket.destroyed) return reject(new Error("connection closed"));
    socket.write(data, (err) => (err ? reject(err) : resolve()));
  });
}

/** Writes the body after its head; rejects when the client goes away. */
export async function writeFill(socket: Socket, fill: Fill): Promise<void> {
  const block = Buffer.alloc(1 << 20, "f");
  const chunkHead = Buffer.from(`${block.length.toString(16)}\r\n`);
  const crlf = Buffer.from("\r\n");
  let left = fill.bytes;
  while (left > 0) {
    const piece = left >= block.length ? block : block.subarray(0, left);
    left -= piece.length;
    if (fill.announce) await write(socket, piece);
    else await write(socket, Buffer.concat([piece === block ? chunkHead : Buffer.from(`${piece.length.toString(16)}\r\n`), piece, crlf]));
  }
  if (!fill.announce) await write(socket, Buffer.from("0\r\n\r\n"));
}
