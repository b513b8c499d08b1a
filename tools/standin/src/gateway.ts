// Non-streamed chat: the maker's gateway (OpenAI shape, scriptable
// "X-Vanto-*" headers and a `_kvr` body member) and the providers' public
// interfaces reached with the user's own keys: OpenAI-compatible
// "/v1/chat/completions" and the Anthropic-shaped "/v1/messages".
// Streamed requests are left to other handlers.
import { randomBytes } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";

import { PUBLIC_API_HOSTS } from "./hosts.ts";

export interface GatewaySettings {
  /** Header lines added to every gateway answer, in order. */
  headers: [string, string][];
  /** The `_kvr` member of the gateway's answer body; null: none. */
  kvr: unknown;
  /** The answer text; null: a text naming the last user message. */
  content: string | null;
}

function sendJson(res: ServerResponse, status: number, value: unknown, headers: [string, string][] = []): void {
  const body = JSON.stringify(value);
  const lines: [string, string][] = [["content-type", "application/json"], ["content-length", String(Buffer.byteLength(body))], ...headers];
  res.writeHead(status, lines.flat());
  res.end(body);
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

function parseBody(body: Buffer): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(body.toString("utf8"));
    return isRecord(value) ? value : null;
  } catch {
    return null;
  }
}

function lastUserText(messages: unknown[]): string {
  for (let i = messages.length - 1; i >= 0; i--) {
    const m = messages[i];
    if (isRecord(m) && m.role === "user") return typeof m.content === "string" ? m.content : JSON.stringify(m.content);
  }
  return "";
}

const words = (text: string) => (text.match(/\S+/g) ?? []).length;

function promptTokens(messages: unknown[], system?: unknown): number {
  let n = typeof system === "string" ? words(system) : 0;
  for (const m of messages) if (isRecord(m)) n += words(typeof m.content === "string" ? m.content : JSON.stringify(m.content ?? ""));
  return n;
}

const openAiError = (message: string, type: string) => ({ error: { message, type, param: null, code: null } });
const anthropicError = (type: string, message: string) => ({ type: "error", error: { type, message } });

export class ChatStandIn {
  private settings!: GatewaySettings;
  private readonly providerHosts: Set<string>;

  constructor(
    readonly apiHost: string,
    providerHosts: readonly string[] = PUBLIC_API_HOSTS,
  ) {
    this.providerHosts = new Set(providerHosts.map((h) => h.toLowerCase()));
    this.reset();
  }

  reset(): void {
    this.settings = { headers: [], kvr: null, content: null };
  }

  view(): GatewaySettings {
    return this.settings;
  }

  /** Replaces some settings; throws with the reason when a value is unusable. */
  configure(patch: unknown): GatewaySettings {
    if (!isRecord(patch)) throw new Error("gateway settings are an object");
    const next = { ...this.settings };
    if (patch.headers !== undefined) {
      const list = patch.headers;
      if (!Array.isArray(list) || !list.every((h) => Array.isArray(h) && h.length === 2 && typeof h[0] === "string" && typeof h[1] === "string"))
        throw new Error("headers must be a list of [name, value] texts");
      for (const [name, value] of list as [string, string][]) {
        if (!/^[!#$%&'*+.^_`|~0-9A-Za-z-]+$/.test(name)) throw new Error(`bad header name ${JSON.stringify(name)}`);
        if (/[\r\n]/.test(value)) throw new Error(`bad value for ${name}`);
      }
      next.headers = list as [string, string][];
    }
    if (patch.kvr !== undefined) next.kvr = patch.kvr;
    if (patch.content !== undefined) {
      if (patch.content !== null && typeof patch.content !== "string") throw new Error("content must be a text or null");
      next.content = patch.content;
    }
    this.settings = next;
    return this.view();
  }

  /** Answers a non-streamed chat request on the gateway or a provider host; false otherwise. */
  handle(req: IncomingMessage, res: ServerResponse, body: Buffer): boolean {
    if (req.method !== "POST") return false;
    const host = (req.headers.host ?? "").replace(/:\d+$/, "").toLowerCase();
    const path = (req.url ?? "").split("?")[0];
    const isChat = path.endsWith("/v1/chat/completions");
    const isMessages = host === "api.anthropic.com" && path === "/v1/messages";
    if (!isChat && !isMessages) return false;
    if (host !== this.apiHost && !this.providerHosts.has(host)) return false;
    const request = parseBody(body);
    if (request?.stream === true) return false;
    if (isMessages) this.anthropic(req, res, request);
    else if (host === this.apiHost) this.gateway(req, res, request);
    else this.openAiCompatible(req, res, request);
    return true;
  }

  private completion(request: Record<string, unknown>, messages: unknown[]) {
    const content = this.settings.content ?? `Stand-in answer to: ${lastUserText(messages)}`;
    const prompt = promptTokens(messages);
    const completion = words(content);
    return {
      id: `chatcmpl-${randomBytes(8).toString("hex")}`,
      object: "chat.completion",
      created: Math.floor(Date.now() / 1000),
      model: request.model,
      choices: [{ index: 0, message: { role: "assistant", content }, finish_reason: "stop" }],
      usage: { prompt_tokens: prompt, completion_tokens: completion, total_tokens: prompt + completion },
    };
  }

  private checkOpenAiRequest(res: ServerResponse, request: Record<string, unknown> | null): request is Record<string, unknown> {
    if (!request || typeof request.model !== "string" || request.model === "" || !Array.isArray(request.messages)) {
      sendJson(res, 400, openAiError("model and messages are required", "invalid_request_error"));
      return false;
    }
    return true;
  }

  private gateway(req: IncomingMessage, res: ServerResponse, request: Record<string, unknown> | null): void {
    if (!/^Bearer \S+$/.test(req.headers.authorization ?? "")) {
      return sendJson(res, 401, openAiError("auth_error: missing Authorization", "auth_error"));
    }
    if (!this.checkOpenAiRequest(res, request)) return;
    const answer: Record<string, unknown> = this.completion(request, request.messages as unknown[]);
    if (this.settings.kvr !== null) answer._kvr = this.settings.kvr;
    sendJson(res, 200, answer, this.settings.headers);
  }

  private openAiCompatible(req: IncomingMessage, res: ServerResponse, request: Record<string, unknown> | null): void {
    if (!/^Bearer \S+$/.test(req.headers.authorization ?? "")) {
      return sendJson(res, 401, openAiError("Incorrect API key provided.", "invalid_request_error"));
    }
    if (!this.checkOpenAiRequest(res, request)) return;
    sendJson(res, 200, this.completion(request, request.messages as unknown[]));
  }

  private anthropic(req: IncomingMessage, res: ServerResponse, request: Record<string, unknown> | null): void {
    if (!req.headers["x-api-key"]) return sendJson(res, 401, anthropicError("authentication_error", "invalid x-api-key"));
    if (!req.headers["anthropic-version"]) {
      return sendJson(res, 400, anthropicError("invalid_request_error", "anthropic-version: header is required"));
    }
    if (
      !request ||
      typeof request.model !== "string" ||
      !Number.isInteger(request.max_tokens) ||
      (request.max_tokens as number) < 1 ||
      !Array.isArray(request.messages) ||
      request.messages.some((m) => !isRecord(m) || (m.role !== "user" && m.role !== "assistant"))
    ) {
      return sendJson(res, 400, anthropicError("invalid_request_error", "model, max_tokens and user/assistant messages are required"));
    }
    const messages = request.messages as unknown[];
    const content = this.settings.content ?? `Stand-in answer to: ${lastUserText(messages)}`;
    sendJson(res, 200, {
      id: `msg_${randomBytes(8).toString("hex")}`,
      type: "message",
      role: "assistant",
      model: request.model,
      content: [{ type: "text", text: content }],
      stop_reason: "end_turn",
      stop_sequence: null,
      usage: { input_tokens: promptTokens(messages, request.system), output_tokens: words(content) },
    });
  }
}
