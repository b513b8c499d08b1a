// Streamed chat completions for the gateway and the providers' OpenAI-style
// hosts: server-sent events with the "X-Vanto-*" headers, scripted pieces,
// delays, silence, dropped connections, error answers, rejected product
// keys, and the gateway's title requests (non-streamed, told apart by their
// system prompt). Everything else is left to other handlers.
import { randomBytes } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";

import { PUBLIC_API_HOSTS } from "./hosts.ts";

export interface StreamPiece {
  /** Content text, sent as one chat-completion chunk. */
  text?: string;
  /** Sent as it stands instead (for broken or unusual event lines). */
  raw?: string;
  /** Wait this long before the piece. */
  delayMs?: number;
}

export interface StreamPlan {
  /** An error status: the answer is `errorBody` with this status, no stream. */
  status?: number;
  errorBody?: string;
  /** Extra header lines of an error answer (e.g. Retry-After). */
  errorHeaders?: [string, string][];
  /** Header lines of a 2xx answer; absent: the settings' headers. */
  headers?: [string, string][];
  /** Absent: the words of a default answer, one piece each. */
  pieces?: StreamPiece[];
  /** Wait this long after the headers, before the first piece. */
  silenceMs?: number;
  /** After the pieces: never end the body (the client or stop ends it). */
  hang?: boolean;
  /** After the pieces: close the connection without ending the body. */
  drop?: boolean;
  /** Leave out the closing "data: [DONE]" line. */
  noDoneMarker?: boolean;
}

export interface StreamingSettings {
  /** Header lines of every 2xx stream unless a plan names its own. */
  headers: [string, string][];
  /** Used in order, one per streamed request; when none is left, `fallback`. */
  plans: StreamPlan[];
  fallback: StreamPlan;
  /** Product keys answered with 401 "invalid_vanto_key" on the gateway. */
  rejectedKeys: string[];
  /** The title a title request gets. */
  title: string;
}

export interface StreamingCounts {
  streams: number;
  titles: number;
}

const TITLE_PROMPT_START = "You will read the last few turns of a chat conversation";

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function parseBody(body: Buffer): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(body.toString("utf8"));
    return isRecord(value) ? value : null;
  } catch {
    return null;
  }
}

function checkHeaderList(list: unknown, what: string): [string, string][] {
  if (!Array.isArray(list) || !list.every((h) => Array.isArray(h) && h.length === 2 && typeof h[0] === "string" && typeof h[1] === "string"))
    throw new Error(`${what} must be a list of [name, value] texts`);
  for (const [name, value] of list as [string, string][]) {
    if (!/^[!#$%&'*+.^_`|~0-9A-Za-z-]+$/.test(name)) throw new Error(`bad header name ${JSON.stringify(name)}`);
    if (/[\r\n]/.test(value)) throw new Error(`bad value for ${name}`);
  }
  return list as [string, string][];
}

function checkPlan(value: unknown): StreamPlan {
  if (!isRecord(value)) throw new Error("a plan is an object");
  const p = value as StreamPlan;
  if (p.status !== undefined && (!Number.isInteger(p.status) || p.status < 100 || p.status > 999)) throw new Error("status must be 100 to 999");
  if (p.headers !== undefined) checkHeaderList(p.headers, "headers");
  if (p.errorHeaders !== undefined) checkHeaderList(p.errorHeaders, "errorHeaders");
  if (p.pieces !== undefined && (!Array.isArray(p.pieces) || !p.pieces.every(isRecord))) throw new Error("pieces must be a list of objects");
  return p;
}

const lastUserText = (messages: unknown[]) => {
  for (let i = messages.length - 1; i >= 0; i--) {
    const m = messages[i];
    if (isRecord(m) && m.role === "user" && typeof m.content === "string") return m.content;
  }
  return "";
};

export class StreamingGatewayStandIn {
  private settings!: StreamingSettings;
  private counts!: StreamingCounts;
  private readonly providerHosts: Set<string>;
  private readonly open = new Set<ServerResponse>();

  constructor(
    readonly apiHost: string,
    providerHosts: readonly string[] = PUBLIC_API_HOSTS,
  ) {
    this.providerHosts = new Set(providerHosts.map((h) => h.toLowerCase()));
    this.reset();
  }

  reset(): void {
    this.settings = { headers: [], plans: [], fallback: {}, rejectedKeys: [], title: "Stand-in conversation title" };
    this.counts = { streams: 0, titles: 0 };
    for (const res of this.open) res.destroy();
    this.open.clear();
  }

  view(): StreamingSettings & { counts: StreamingCounts } {
    return { ...this.settings, counts: { ...this.counts } };
  }

  /** Replaces some settings; `plans` given here replaces the queue. Throws with the reason when a value is unusable. */
  configure(patch: unknown): StreamingSettings {
    if (!isRecord(patch)) throw new Error("streaming settings are an object");
    const next = { ...this.settings };
    if (patch.headers !== undefined) next.headers = checkHeaderList(patch.headers, "headers");
    if (patch.plans !== undefined) {
      if (!Array.isArray(patch.plans)) throw new Error("plans must be a list");
      next.plans = patch.plans.map(checkPlan);
    }
    if (patch.fallback !== undefined) next.fallback = checkPlan(patch.fallback);
    if (patch.rejectedKeys !== undefined) {
      if (!Array.isArray(patch.rejectedKeys) || !patch.rejectedKeys.every((k) => typeof k === "string")) throw new Error("rejectedKeys must be texts");
      next.rejectedKeys = patch.rejectedKeys as string[];
    }
    if (patch.title !== undefined) {
      if (typeof patch.title !== "string") throw new Error("title must be a text");
      next.title = patch.title;
    }
    this.settings = next;
    return this.settings;
  }

  /** Appends plans to the queue. */
  addPlans(value: unknown): number {
    const list = (Array.isArray(value) ? value : [value]).map(checkPlan);
    this.settings = { ...this.settings, plans: [...this.settings.plans, ...list] };
    return this.settings.plans.length;
  }

  /** Answers a streamed request or a title request; false for anything else. */
  handle(req: IncomingMessage, res: ServerResponse, body: Buffer): boolean {
    if (req.method !== "POST") return false;
    const host = (req.headers.host ?? "").replace(/:\d+$/, "").toLowerCase();
    const path = (req.url ?? "").split("?")[0];
    if (!path.endsWith("/v1/chat/completions")) return false;
    const onGateway = host === this.apiHost;
    if (!onGateway && !(this.providerHosts.has(host) && host !== "api.anthropic.com")) return false;
    const request = parseBody(body);
    const messages = Array.isArray(request?.messages) ? (request.messages as unknown[]) : [];
    const first = messages[0];
    const isTitle = onGateway && request?.stream !== true && isRecord(first) && first.role === "system" && typeof first.content === "string" && first.content.startsWith(TITLE_PROMPT_START);
    if (request?.stream !== true && !isTitle) return false;

    if (!/^Bearer \S+$/.test(req.headers.authorization ?? "")) {
      this.sendJson(res, 401, { error: { message: onGateway ? "auth_error: missing Authorization" : "Incorrect API key provided.", type: "auth_error" } });
      return true;
    }
    const productKey = String(req.headers["x-vanto-key"] ?? "");
    if (onGateway && productKey && this.settings.rejectedKeys.includes(productKey)) {
      this.sendJson(res, 401, { error: { message: "invalid_vanto_key: Invalid Vanto API key", type: "auth_error" } });
      return true;
    }
    if (isTitle) {
      this.counts.titles++;
      this.sendJson(res, 200, {
        id: `chatcmpl-${randomBytes(8).toString("hex")}`,
        object: "chat.completion",
        model: request?.model,
        choices: [{ index: 0, message: { role: "assistant", content: this.settings.title }, finish_reason: "stop" }],
      });
      return true;
    }
    this.counts.streams++;
    const plan = this.settings.plans.shift() ?? this.settings.fallback;
    void this.stream(res, plan, String(request?.model ?? ""), lastUserText(messages), onGateway);
    return true;
  }

  private sendJson(res: ServerResponse, status: number, value: unknown, headers: [string, string][] = []): void {
    const text = JSON.stringify(value);
    res.writeHead(status, [["content-type", "application/json"], ["content-length", String(Buffer.byteLength(text))], ...headers].flat());
    res.end(text);
  }

  private async stream(res: ServerResponse, plan: StreamPlan, model: string, prompt: string, onGateway: boolean): Promise<void> {
    if (plan.status !== undefined && (plan.status < 200 || plan.status > 299)) {
      const body = plan.errorBody ?? JSON.stringify({ error: { message: `stand-in status ${plan.status}` } });
      res.writeHead(plan.status, [["content-type", "application/json"], ["content-length", String(Buffer.byteLength(body))], ...(plan.errorHeaders ?? [])].flat());
      res.end(body);
      return;
    }
    this.open.add(res);
    res.on("close", () => this.open.delete(res));
    const headers = plan.headers ?? (onGateway ? this.settings.headers : []);
    res.writeHead(plan.status ?? 200, [["content-type", "text/event-stream"], ["cache-control", "no-cache"], ...headers].flat());
    res.flushHeaders();
    const id = `chatcmpl-${randomBytes(8).toString("hex")}`;
    const chunk = (delta: Record<string, unknown>, finish: string | null = null) =>
      `data: ${JSON.stringify({ id, object: "chat.completion.chunk", model, choices: [{ index: 0, delta, finish_reason: finish }] })}\n\n`;
    const pieces: StreamPiece[] = plan.pieces ?? `Stand-in answer to: ${prompt}`.split(/(?<= )/).map((text) => ({ text }));
    // Each piece is on the wire before the next step, so a drop never eats it.
    const write = (text: string) =>
      new Promise<void>((resolve) => (res.destroyed ? resolve() : res.write(text, () => resolve())));
    if (plan.silenceMs) await sleep(plan.silenceMs);
    if (res.destroyed) return;
    await write(chunk({ role: "assistant", content: "" }));
    for (const piece of pieces) {
      if (piece.delayMs) await sleep(piece.delayMs);
      if (res.destroyed) return;
      await write(piece.raw ?? chunk({ content: piece.text ?? "" }));
    }
    if (plan.drop) return void res.socket?.destroy();
    if (plan.hang) return;
    await write(chunk({}, "stop"));
    if (!plan.noDoneMarker) await write("data: [DONE]\n\n");
    res.end();
  }
}
