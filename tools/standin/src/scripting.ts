// Scripted answers: a test says, per path, what the next requests get.
// Scripts are tried in the order they were added; one with `times` answers
// that many requests and is then used up, one without answers every request.

import { checkFill, type Fill } from "./filler.ts";

/** Bytes given as UTF-8 text or as base64. */
export type ByteSource = string | { base64: string };

export interface Piece {
  text?: string;
  base64?: string;
  /** Wait this long before sending the piece. */
  delayMs?: number;
}

export interface Script {
  path: string;
  /** Absent: any method. Compared without regard to case. */
  method?: string;
  /** Absent: any of the host names. Compared with the Host header, port removed. */
  host?: string;
  times?: number;

  status?: number;
  reason?: string;
  /** Header lines in order; repeats allowed; values are written byte for byte. */
  headers?: [string, ByteSource][];
  /** Wait this long before the status line. */
  delayMs?: number;
  /** A whole body, sent with Content-Length. */
  body?: ByteSource;
  /** A body sent chunked, one chunk per piece, each after its delay. */
  pieces?: Piece[];
  /** A generated body of this many bytes instead of `body` or `pieces`. */
  fill?: Fill;
  /** Never answer; the connection stays open until the client or stop ends it. */
  silence?: boolean;
  /** Close the connection mid-body: after this many bytes of `body`, or after the last piece. */
  dropAfterBytes?: number;
  drop?: boolean;
}

export interface StoredScript extends Script {
  id: number;
  used: number;
}

export function toBuffer(source: ByteSource): Buffer {
  return typeof source === "string" ? Buffer.from(source, "utf8") : Buffer.from(source.base64, "base64");
}

export function pieceBytes(piece: Piece): Buffer {
  if (piece.base64 !== undefined) return Buffer.from(piece.base64, "base64");
  return Buffer.from(piece.text ?? "", "utf8");
}

/** Returns the reason a script is unusable, or null. */
export function checkScript(value: unknown): string | null {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return "a script is an object";
  const s = value as Record<string, unknown>;
  if (typeof s.path !== "string" || !s.path.startsWith("/")) return "path must be a text starting with /";
  if (s.status !== undefined && (!Number.isInteger(s.status) || (s.status as number) < 100 || (s.status as number) > 999))
    return "status must be a number from 100 to 999";
  if (s.body !== undefined && s.pieces !== undefined) return "give body or pieces, not both";
  if (s.fill !== undefined && (s.body !== undefined || s.pieces !== undefined)) return "give fill alone, without body or pieces";
  if (s.fill !== undefined && checkFill(s.fill)) return checkFill(s.fill);
  if (s.times !== undefined && (!Number.isInteger(s.times) || (s.times as number) < 1)) return "times must be 1 or more";
  if (s.headers !== undefined) {
    if (!Array.isArray(s.headers)) return "headers must be a list of [name, value] pairs";
    for (const h of s.headers) {
      if (!Array.isArray(h) || h.length !== 2 || typeof h[0] !== "string") return "each header is [name, value]";
      if (/[\r\n:]/.test(h[0]) || h[0] === "") return `bad header name ${JSON.stringify(h[0])}`;
    }
  }
  return null;
}

export class ScriptBook {
  private scripts: StoredScript[] = [];
  private nextId = 1;

  add(script: Script): StoredScript {
    const stored: StoredScript = { ...script, id: this.nextId++, used: 0 };
    this.scripts.push(stored);
    return stored;
  }

  /** The script that answers this request, counted as used; null when none matches. */
  take(method: string, hostHeader: string, target: string): StoredScript | null {
    const path = target.split("?")[0];
    const host = hostHeader.replace(/:\d+$/, "").toLowerCase();
    for (const s of this.scripts) {
      if (s.times !== undefined && s.used >= s.times) continue;
      const wantedPath = s.path.includes("?") ? target : path;
      if (s.path !== wantedPath) continue;
      if (s.method !== undefined && s.method.toUpperCase() !== method.toUpperCase()) continue;
      if (s.host !== undefined && s.host.toLowerCase() !== host) continue;
      s.used++;
      return s;
    }
    return null;
  }

  list(): StoredScript[] {
    return this.scripts;
  }

  clear(): void {
    this.scripts = [];
  }
}
