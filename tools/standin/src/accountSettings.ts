// The account site's settings paths behind the settings pages: automatic
// top-up, e-mail notification switches and the user's own provider keys
// (kept here, never answered with the key itself). Asked before the billing
// paths, so "GET /api/me/provider-keys" lists what was stored here.
import type { IncomingMessage, ServerResponse } from "node:http";

import type { Authorize } from "./catalogue.ts";

export interface StoredProviderKey {
  provider: string;
  keyPrefix: string;
  active: boolean;
  lastTestedAt: string | null;
  lastTestStatus: string | null;
  createdAt: string;
  updatedAt: string;
}

export interface KeyTestReply {
  status: number;
  /** Sent as it stands; a text that is not JSON tests the page's fallback. */
  body: string;
  contentType: string;
}

export interface AccountSettingsView {
  /** "/api/me/autotopup"; null answers 404. */
  autotopup: { enabled: boolean; trigger_usd: number; last_purchase_usd: number | null } | null;
  /** "/api/me/notification-preferences"; null answers 404. */
  notificationPreferences: Record<string, boolean> | null;
  providerKeys: StoredProviderKey[];
  /** The answer of "POST /api/me/provider-keys/{provider}/test"; null: a JSON success. */
  keyTest: KeyTestReply | null;
}

function defaults(): AccountSettingsView {
  return {
    autotopup: { enabled: false, trigger_usd: 5, last_purchase_usd: 20 },
    notificationPreferences: { emailWarn: true, emailCritical: true, emailEmpty: true, emailBonusHalfBurned: false },
    providerKeys: [],
    keyTest: null,
  };
}

const BASE = "/api/me/provider-keys";
const KEY_PATH = /^\/api\/me\/provider-keys\/([^/]+)(\/test)?$/;

function sendJson(res: ServerResponse, status: number, value: unknown): true {
  const body = JSON.stringify(value);
  res.writeHead(status, { "content-type": "application/json", "content-length": Buffer.byteLength(body), "cache-control": "no-store" });
  res.end(body);
  return true;
}

function readObject(body: Buffer): Record<string, unknown> | null {
  try {
    const v: unknown = JSON.parse(body.toString("utf8"));
    return typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

const prefixOf = (key: string) => `${key.slice(0, 8)}…`;

export class AccountSettingsService {
  private settings = defaults();

  constructor(
    readonly webHost: string,
    private readonly authorize: Authorize,
  ) {}

  reset(): void {
    this.settings = defaults();
  }

  view(): AccountSettingsView {
    return structuredClone(this.settings);
  }

  configure(patch: unknown): AccountSettingsView {
    if (typeof patch !== "object" || patch === null || Array.isArray(patch)) throw new Error("account settings are an object");
    const known = new Set(Object.keys(defaults()));
    for (const key of Object.keys(patch)) if (!known.has(key)) throw new Error(`unknown account setting ${key}`);
    const p = patch as Partial<AccountSettingsView>;
    if (p.providerKeys !== undefined && !Array.isArray(p.providerKeys)) throw new Error("providerKeys is a list");
    this.settings = { ...this.settings, ...p };
    return this.view();
  }

  serves(hostHeader: string, target: string): boolean {
    const host = hostHeader.replace(/:\d+$/, "").toLowerCase();
    const path = target.split("?")[0];
    return host === this.webHost && (path === "/api/me/autotopup" || path === "/api/me/notification-preferences" || path === BASE || KEY_PATH.test(path));
  }

  /** Answers the request when it is one of these paths; false otherwise. */
  async handle(req: IncomingMessage, res: ServerResponse, body: Buffer): Promise<boolean> {
    if (!this.serves(req.headers.host ?? "", req.url ?? "")) return false;
    if ((await this.authorize(req.headers.authorization)) === null) return sendJson(res, 401, { error: "invalid_token" });
    const path = new URL(req.url ?? "/", "https://settings").pathname;
    const route = `${req.method} ${path}`;
    switch (route) {
      case "GET /api/me/autotopup":
        return this.settings.autotopup ? sendJson(res, 200, this.settings.autotopup) : sendJson(res, 404, { error: "not deployed" });
      case "PUT /api/me/autotopup": {
        const value = readObject(body);
        if (!value || typeof value.enabled !== "boolean") return sendJson(res, 400, { error: "enabled must be a boolean" });
        if (!this.settings.autotopup) return sendJson(res, 404, { error: "not deployed" });
        this.settings.autotopup = { ...this.settings.autotopup, enabled: value.enabled };
        return sendJson(res, 200, this.settings.autotopup);
      }
      case "GET /api/me/notification-preferences":
        return this.settings.notificationPreferences
          ? sendJson(res, 200, this.settings.notificationPreferences)
          : sendJson(res, 404, { error: "not deployed" });
      case "PUT /api/me/notification-preferences": {
        const value = readObject(body);
        if (!value) return sendJson(res, 400, { error: "body must be a JSON object" });
        if (!this.settings.notificationPreferences) return sendJson(res, 404, { error: "not deployed" });
        const next = { ...this.settings.notificationPreferences };
        for (const [k, v] of Object.entries(value)) if (typeof v === "boolean") next[k] = v;
        this.settings.notificationPreferences = next;
        return sendJson(res, 200, next);
      }
      case `GET ${BASE}`:
        return sendJson(res, 200, { keys: this.settings.providerKeys });
      case `POST ${BASE}`:
        return this.create(res, body);
    }
    const match = KEY_PATH.exec(path);
    if (!match) return sendJson(res, 405, { error: "method not allowed" });
    const provider = decodeURIComponent(match[1]);
    if (match[2]) return req.method === "POST" ? this.test(res, provider) : sendJson(res, 405, { error: "method not allowed" });
    if (req.method === "PUT") return this.update(res, provider, body);
    if (req.method === "DELETE") {
      const before = this.settings.providerKeys.length;
      this.settings.providerKeys = this.settings.providerKeys.filter((k) => k.provider !== provider);
      // A repeated delete finds nothing: 404, which the page's store takes in its stride.
      return this.settings.providerKeys.length < before ? sendJson(res, 200, { deleted: provider }) : sendJson(res, 404, { error: "no such key" });
    }
    return sendJson(res, 405, { error: "method not allowed" });
  }

  private find(provider: string): StoredProviderKey | undefined {
    return this.settings.providerKeys.find((k) => k.provider === provider);
  }

  // A repeated POST for a provider replaces its key, as the page's store sends the same write twice.
  private create(res: ServerResponse, body: Buffer): true {
    const value = readObject(body);
    if (!value || typeof value.provider !== "string" || !value.provider || typeof value.key !== "string" || !value.key) {
      return sendJson(res, 400, { error: "provider and key are required" });
    }
    const now = new Date().toISOString();
    const existing = this.find(value.provider);
    const record: StoredProviderKey = existing
      ? { ...existing, keyPrefix: prefixOf(value.key), active: true, lastTestStatus: null, lastTestedAt: null, updatedAt: now }
      : { provider: value.provider, keyPrefix: prefixOf(value.key), active: true, lastTestedAt: null, lastTestStatus: null, createdAt: now, updatedAt: now };
    this.settings.providerKeys = [...this.settings.providerKeys.filter((k) => k.provider !== value.provider), record];
    return sendJson(res, existing ? 200 : 201, record);
  }

  private update(res: ServerResponse, provider: string, body: Buffer): true {
    const value = readObject(body);
    if (!value) return sendJson(res, 400, { error: "body must be a JSON object" });
    const existing = this.find(provider);
    if (!existing) return sendJson(res, 404, { error: "no such key" });
    const next = { ...existing, updatedAt: new Date().toISOString() };
    if (typeof value.key === "string" && value.key) Object.assign(next, { keyPrefix: prefixOf(value.key), lastTestStatus: null, lastTestedAt: null });
    if (typeof value.active === "boolean") next.active = value.active;
    this.settings.providerKeys = this.settings.providerKeys.map((k) => (k.provider === provider ? next : k));
    return sendJson(res, 200, next);
  }

  private test(res: ServerResponse, provider: string): true {
    const existing = this.find(provider);
    if (!existing) return sendJson(res, 404, { error: "no such key" });
    const reply = this.settings.keyTest;
    const testedAt = new Date().toISOString();
    if (reply) {
      res.writeHead(reply.status, { "content-type": reply.contentType, "content-length": Buffer.byteLength(reply.body) });
      res.end(reply.body);
      return true;
    }
    Object.assign(existing, { lastTestedAt: testedAt, lastTestStatus: "ok" });
    return sendJson(res, 200, { ok: true, status: 200, message: "OK", testedAt });
  }
}
