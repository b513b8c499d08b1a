// The account site's conversation store ("/api/ai/conversations…"): each
// user's conversations and messages with one growing sequence number per
// user, so a client can pull what changed since the number it last saw.
// Deletions stay as marked records. Records can be written camel-cased or
// Pascal-cased and lists bare or wrapped, as the real service's versions do.
import type { IncomingMessage, ServerResponse } from "node:http";

type Casing = "camel" | "pascal";
type Wrap = "array" | "items" | "conversations" | "messages" | "data";

interface StoredConversation {
  id: string;
  title: string;
  createdAt: string;
  updatedAt: string;
  autoTitled: boolean;
  isDeleted: boolean;
  seq: number;
}

interface StoredMessage {
  id: string;
  convId: string;
  fields: Record<string, unknown>;
  seq: number;
}

interface UserStore {
  seq: number;
  conversations: Map<string, StoredConversation>;
  messages: Map<string, StoredMessage>;
}

export interface ConversationSettings {
  casing: Casing;
  wrap: Wrap;
}

const PREFIX = "/api/ai/conversations";

function sendJson(res: ServerResponse, status: number, value: unknown): void {
  const body = JSON.stringify(value);
  res.writeHead(status, { "content-type": "application/json; charset=utf-8", "content-length": Buffer.byteLength(body) });
  res.end(body);
}

function parseBody(body: Buffer): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(body.toString("utf8"));
    return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

const pascal = (key: string) => key.charAt(0).toUpperCase() + key.slice(1);

function cased(record: Record<string, unknown>, casing: Casing): Record<string, unknown> {
  if (casing === "camel") return record;
  return Object.fromEntries(Object.entries(record).map(([k, v]) => [pascal(k), v]));
}

const sinceOf = (url: URL) => {
  const n = Number(url.searchParams.get("sinceSeq") ?? "0");
  return Number.isFinite(n) ? n : 0;
};

export class ConversationStore {
  private users = new Map<string, UserStore>();
  private settings: ConversationSettings = { casing: "camel", wrap: "items" };

  constructor(private readonly subjectFor: (authorization?: string) => Promise<string | null>) {}

  reset(): void {
    this.users.clear();
    this.settings = { casing: "camel", wrap: "items" };
  }

  view(): ConversationSettings & { users: Record<string, { seq: number; conversations: StoredConversation[]; messages: StoredMessage[] }> } {
    const users: Record<string, { seq: number; conversations: StoredConversation[]; messages: StoredMessage[] }> = {};
    for (const [sub, store] of this.users) {
      users[sub] = { seq: store.seq, conversations: [...store.conversations.values()], messages: [...store.messages.values()] };
    }
    return { ...this.settings, users };
  }

  /** casing, wrap, and records to add for a user as if a client had written them. */
  configure(value: unknown): ReturnType<ConversationStore["view"]> {
    if (typeof value !== "object" || value === null) throw new Error("settings are an object");
    const v = value as Record<string, unknown>;
    if (v.casing !== undefined) {
      if (v.casing !== "camel" && v.casing !== "pascal") throw new Error('casing is "camel" or "pascal"');
      this.settings.casing = v.casing;
    }
    if (v.wrap !== undefined) {
      if (!["array", "items", "conversations", "messages", "data"].includes(v.wrap as string)) throw new Error("unknown wrap");
      this.settings.wrap = v.wrap as Wrap;
    }
    if (v.seed !== undefined) {
      const seed = v.seed as { user?: unknown; conversations?: unknown[]; messages?: unknown[] };
      if (typeof seed.user !== "string" || seed.user === "") throw new Error("seed.user is the subject");
      const store = this.storeOf(seed.user);
      for (const c of seed.conversations ?? []) this.putConversation(store, c as Record<string, unknown>);
      for (const m of seed.messages ?? []) {
        const rec = m as Record<string, unknown>;
        this.putMessage(store, String(rec.convId ?? ""), rec);
      }
    }
    return this.view();
  }

  serves(path: string): boolean {
    return path === PREFIX || path.startsWith(`${PREFIX}/`);
  }

  async handle(req: IncomingMessage, res: ServerResponse, body: Buffer): Promise<void> {
    const sub = await this.subjectFor(req.headers.authorization);
    if (!sub) return sendJson(res, 401, { error: "invalid_token" });
    const store = this.storeOf(sub);
    const url = new URL(req.url ?? "/", "https://account");
    const rest = url.pathname.slice(PREFIX.length).split("/").filter(Boolean).map(decodeURIComponent);
    const method = req.method ?? "GET";

    if (rest.length === 0 && method === "GET") {
      const since = sinceOf(url);
      const list = [...store.conversations.values()].filter((c) => c.seq > since).sort((a, b) => a.seq - b.seq);
      return sendJson(res, 200, this.wrap(list.map((c) => cased({ ...c }, this.settings.casing)), "conversations"));
    }
    if (rest.length === 0 && method === "POST") {
      const b = parseBody(body);
      if (!b || typeof b.id !== "string" || b.id === "") return sendJson(res, 400, { error: "id is required" });
      const c = this.putConversation(store, { id: b.id, title: b.title, autoTitled: b.autoTitled });
      return sendJson(res, 200, c);
    }
    if (rest.length === 1 && method === "PATCH") {
      const existing = store.conversations.get(rest[0]);
      const b = parseBody(body) ?? {};
      const c = this.putConversation(store, { ...(existing ?? { id: rest[0] }), title: b.title ?? existing?.title, autoTitled: b.autoTitled ?? existing?.autoTitled });
      return sendJson(res, 200, c);
    }
    if (rest.length === 1 && method === "DELETE") {
      const existing = store.conversations.get(rest[0]);
      if (!existing) return sendJson(res, 404, { error: "not found" });
      this.putConversation(store, { ...existing, isDeleted: true });
      return sendJson(res, 200, { ok: true });
    }
    if (rest.length === 2 && rest[1] === "messages" && method === "GET") {
      const since = sinceOf(url);
      const list = [...store.messages.values()].filter((m) => m.convId === rest[0] && m.seq > since).sort((a, b) => a.seq - b.seq);
      const records = list.map((m) => cased({ ...m.fields, id: m.id, seq: m.seq }, this.settings.casing));
      return sendJson(res, 200, this.wrap(records, "messages"));
    }
    if (rest.length === 2 && rest[1] === "messages" && method === "POST") {
      const b = parseBody(body);
      const messages = Array.isArray(b?.messages) ? (b.messages as Record<string, unknown>[]) : null;
      if (!messages) return sendJson(res, 400, { error: "messages is required" });
      if (!store.conversations.has(rest[0])) this.putConversation(store, { id: rest[0] });
      for (const m of messages) this.putMessage(store, rest[0], m);
      return sendJson(res, 200, { ok: true, count: messages.length });
    }
    return sendJson(res, 405, { error: "method not allowed" });
  }

  private wrap(list: unknown[], name: "conversations" | "messages"): unknown {
    const wrap = this.settings.wrap;
    if (wrap === "array") return list;
    if (wrap === "conversations" || wrap === "messages") return { [name]: list };
    return { [wrap]: list };
  }

  private storeOf(sub: string): UserStore {
    let store = this.users.get(sub);
    if (!store) {
      store = { seq: 0, conversations: new Map(), messages: new Map() };
      this.users.set(sub, store);
    }
    return store;
  }

  private putConversation(store: UserStore, c: Record<string, unknown>): StoredConversation {
    const now = new Date().toISOString();
    const id = String(c.id);
    const existing = store.conversations.get(id);
    const next: StoredConversation = {
      id,
      title: typeof c.title === "string" ? c.title : (existing?.title ?? ""),
      createdAt: typeof c.createdAt === "string" ? c.createdAt : (existing?.createdAt ?? now),
      updatedAt: typeof c.updatedAt === "string" ? c.updatedAt : now,
      autoTitled: typeof c.autoTitled === "boolean" ? c.autoTitled : (existing?.autoTitled ?? true),
      isDeleted: c.isDeleted === true,
      seq: ++store.seq,
    };
    store.conversations.set(id, next);
    return next;
  }

  private putMessage(store: UserStore, convId: string, m: Record<string, unknown>): void {
    const id = String(m.id ?? "");
    if (id === "") return;
    const { convId: _c, seq: _s, ...fields } = m;
    store.messages.set(id, { id, convId, fields, seq: ++store.seq });
  }
}
