// The maker's account site on its web host: the OpenID Connect provider under
// /connect/ and /.well-known/, the sign-in interaction the scripted browser
// drives, and the account paths of the sign-in ("api/me", the product key,
// the hand-off code exchange), all backed by the provider's tokens.
import { randomBytes } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";

import type Provider from "oidc-provider";

import { ArtefactStore, CLIENT_ID, createProvider, escapeHtml, REDIRECT_URI, SCOPE, type TestUser } from "./provider.ts";

export interface SignInSettings {
  issuer: string;
  /** Seconds; the provider reads it at every issue. */
  accessTokenTtl: number;
  /** The user the interaction signs in. */
  user: TestUser;
  /** Members of "api/me" besides id, email, name and customerType. */
  profile: Record<string, unknown>;
  /** The account's product key; null until one is issued. */
  vantoKey: string | null;
  /** What the user types on the sign-in page besides the e-mail or user name. */
  password: string;
}

export interface SignInView extends SignInSettings {
  clientId: string;
  redirectUri: string;
  scope: string;
}

const DEFAULT_TTL = 3600;
// The demo run's account; the sign-in page shows it, so a person can sign in.
const DEMO_PASSWORD = "vanto-demo";

// Body member -> "api/me" member, per settings path.
const SETTING_PATHS: Record<string, Record<string, string>> = {
  "/api/me/api-settings": { apiMode: "apiMode", useProxy: "useProxy" },
  "/api/me/theme": { theme: "preferredTheme" },
  "/api/me/culture": { culture: "preferredCulture" },
  "/api/me/currency": { currency: "preferredCurrency" },
};
const HANDOFF_TTL_MS = 10 * 60 * 1000;

function defaultUser(): TestUser {
  return {
    sub: "7d3f9a52-4c1e-4b8a-9e27-5a0c6b1d2e84",
    email: "test.user@quorlan.example",
    name: "Test User",
    preferredUsername: "test.user",
    roles: ["customer"],
    customerType: null,
  };
}

function defaultProfile(): Record<string, unknown> {
  return {
    credits: { balance: 25, bonusRemainingUsd: 5, totalAvailableUsd: 30, usdToNokRate: 10.5, lowBalanceLevel: "ok" },
    createdAt: "2025-01-15T10:00:00Z",
    preferredCulture: "en-US",
    preferredCurrency: "auto",
    isAgent: false,
    ownAgentCode: null,
    agentApplicationStatus: "none",
  };
}

function sendJson(res: ServerResponse, status: number, value: unknown, headers: Record<string, string> = {}): void {
  const body = JSON.stringify(value);
  res.writeHead(status, {
    "content-type": "application/json; charset=utf-8",
    "content-length": Buffer.byteLength(body),
    "cache-control": "no-store",
    ...headers,
  });
  res.end(body);
}

function sendHtml(res: ServerResponse, status: number, html: string): void {
  res.writeHead(status, { "content-type": "text/html; charset=utf-8", "content-length": Buffer.byteLength(html) });
  res.end(html);
}

const isText = (v: unknown): v is string => typeof v === "string" && v !== "";

/** The issuer as an origin; throws unless the value is an https origin. */
function issuerOrigin(value: unknown): string {
  const url = typeof value === "string" ? URL.parse(value) : null;
  if (!url || url.protocol !== "https:" || url.pathname !== "/" || url.search || url.hash || url.username) throw new Error("issuer must be an https origin");
  return url.origin;
}

const SIGN_IN_STYLE = [
  "body{margin:0;min-height:100vh;display:grid;place-items:center;background:#f3f4f6;font:15px system-ui,sans-serif;color:#111827}",
  "main{width:340px;padding:32px;background:#fff;border-radius:12px;box-shadow:0 4px 24px rgba(0,0,0,.08)}",
  "h1{margin:0 0 4px;font-size:22px}.client{margin:0 0 20px;color:#6b7280}",
  "label{display:block;margin-bottom:14px;font-weight:600}",
  "input{display:block;box-sizing:border-box;width:100%;margin-top:6px;padding:9px 10px;border:1px solid #d1d5db;border-radius:6px;font:inherit}",
  ".actions{display:flex;gap:8px;margin-top:20px}",
  "button{flex:1;padding:10px;border:0;border-radius:6px;background:#2563eb;color:#fff;font:inherit;font-weight:600;cursor:pointer}",
  "button.secondary{background:#e5e7eb;color:#111827}",
  ".error{padding:8px 10px;border-radius:6px;background:#fee2e2;color:#991b1b}",
  ".demo{margin:20px 0 0;padding:10px;border-radius:6px;background:#eff6ff;color:#1e3a8a;font-size:13px}",
].join("");

export class AccountSite {
  private readonly store = new ArtefactStore();
  private readonly users = new Map<string, TestUser>();
  private readonly handoffCodes = new Map<string, { refreshToken: string; expiresAt: number }>();
  private state!: SignInSettings;
  // The profile as configured, before any preference the app pushed.
  private configuredProfile: Record<string, unknown> = {};
  private provider!: Provider;
  private readonly defaultIssuer: string;

  constructor(
    readonly webHost: string,
    defaultIssuer: string,
  ) {
    this.defaultIssuer = issuerOrigin(defaultIssuer);
    this.reset();
  }

  /** Back to the defaults; every token, session and code is forgotten. */
  reset(): void {
    this.store.clear();
    this.users.clear();
    this.handoffCodes.clear();
    this.state = {
      issuer: this.defaultIssuer,
      accessTokenTtl: DEFAULT_TTL,
      user: defaultUser(),
      profile: defaultProfile(),
      vantoKey: null,
      password: DEMO_PASSWORD,
    };
    this.configuredProfile = { ...this.state.profile };
    this.users.set(this.state.user.sub, this.state.user);
    this.provider = this.build(this.state.issuer);
  }

  /** What the app pushed (theme, culture, currency, API mode) is forgotten; the configured profile stays. */
  resetPreferences(): void {
    this.state.profile = { ...this.configuredProfile };
  }

  view(): SignInView {
    return { ...this.state, clientId: CLIENT_ID, redirectUri: REDIRECT_URI, scope: SCOPE };
  }

  /** Applies a partial change; throws with the reason when a value is unusable. */
  update(patch: unknown): SignInView {
    if (typeof patch !== "object" || patch === null || Array.isArray(patch)) throw new Error("settings are an object");
    const p = patch as Record<string, unknown>;
    const next = { ...this.state, user: { ...this.state.user } };
    if (p.issuer !== undefined) next.issuer = issuerOrigin(p.issuer);
    if (p.accessTokenTtl !== undefined) {
      if (!Number.isInteger(p.accessTokenTtl) || (p.accessTokenTtl as number) < 1) throw new Error("accessTokenTtl must be a whole number of seconds, 1 or more");
      next.accessTokenTtl = p.accessTokenTtl as number;
    }
    if (p.user !== undefined) {
      if (typeof p.user !== "object" || p.user === null) throw new Error("user is an object");
      const u = p.user as Record<string, unknown>;
      for (const key of ["sub", "email", "name", "preferredUsername"] as const) {
        if (u[key] === undefined) continue;
        if (!isText(u[key])) throw new Error(`user.${key} must be a non-empty text`);
        next.user[key] = u[key];
      }
      if (u.roles !== undefined) {
        if (!Array.isArray(u.roles) || !u.roles.every((r) => typeof r === "string")) throw new Error("user.roles must be a list of texts");
        next.user.roles = u.roles as string[];
      }
      if (u.customerType !== undefined) {
        if (u.customerType !== null && typeof u.customerType !== "string") throw new Error("user.customerType must be a text or null");
        next.user.customerType = u.customerType;
      }
    }
    if (p.profile !== undefined) {
      if (typeof p.profile !== "object" || p.profile === null || Array.isArray(p.profile)) throw new Error("profile is an object");
      next.profile = p.profile as Record<string, unknown>;
    }
    if (p.vantoKey !== undefined) {
      if (p.vantoKey !== null && typeof p.vantoKey !== "string") throw new Error("vantoKey must be a text or null");
      next.vantoKey = p.vantoKey;
    }
    if (p.password !== undefined) {
      if (!isText(p.password)) throw new Error("password must be a non-empty text");
      next.password = p.password;
    }
    const rebuild = next.issuer !== this.state.issuer;
    this.state = next;
    if (p.profile !== undefined) this.configuredProfile = { ...next.profile };
    // Earlier subjects stay known, so their tokens keep working after a switch.
    this.users.set(next.user.sub, next.user);
    if (rebuild) this.provider = this.build(next.issuer);
    return this.view();
  }

  /** A one-time code for "api/desktop/token-exchange", signing in the current user. */
  async mintHandoffCode(): Promise<string> {
    const provider = this.provider;
    const user = this.state.user;
    const client = await provider.Client.find(CLIENT_ID);
    const grant = new provider.Grant({ accountId: user.sub, clientId: CLIENT_ID });
    grant.addOIDCScope(SCOPE);
    const grantId = await grant.save();
    const refreshToken = new provider.RefreshToken({
      accountId: user.sub,
      client,
      grantId,
      scope: SCOPE,
      gty: "authorization_code",
      authTime: Math.floor(Date.now() / 1000),
      expiresWithSession: false,
    } as never);
    const code = randomBytes(24).toString("base64url");
    this.handoffCodes.set(code, { refreshToken: await refreshToken.save(), expiresAt: Date.now() + HANDOFF_TTL_MS });
    return code;
  }

  /** Whether a request on this host and path is the account site's. */
  serves(hostHeader: string, target: string): boolean {
    const host = hostHeader.replace(/:\d+$/, "").toLowerCase();
    if (host !== this.webHost) return false;
    const path = target.split("?")[0];
    return (
      path.startsWith("/connect/") ||
      path.startsWith("/.well-known/") ||
      /^\/interaction\/[^/]+$/.test(path) ||
      ["/api/me", "/api/me/customer-type", "/api/account/vanto-key", "/api/desktop/token-exchange"].includes(path) ||
      Object.hasOwn(SETTING_PATHS, path)
    );
  }

  async handle(req: IncomingMessage, res: ServerResponse, body: Buffer): Promise<void> {
    const url = new URL(req.url ?? "/", "https://account");
    const route = `${req.method} ${url.pathname}`;
    try {
      if (url.pathname.startsWith("/interaction/")) return await this.interaction(req, res, body);
      switch (route) {
        case "GET /api/me":
          return await this.me(req, res);
        case "PUT /api/me/customer-type":
          return await this.customerType(req, res, body);
        case "GET /api/account/vanto-key":
          return await this.vantoKey(req, res, url);
        case "POST /api/desktop/token-exchange":
          return this.tokenExchange(req, res, body);
      }
      if (req.method === "PUT" && Object.hasOwn(SETTING_PATHS, url.pathname)) return await this.putSetting(req, res, url.pathname, body);
      if (url.pathname.startsWith("/api/")) return sendJson(res, 405, { error: "method not allowed" });
      return this.toProvider(req, res, body);
    } catch (err) {
      if (!res.headersSent) sendJson(res, 500, { error: err instanceof Error ? err.message : String(err) });
      else res.destroy();
    }
  }

  private build(issuer: string): Provider {
    return createProvider(issuer, this.store, {
      findUser: (sub) => this.users.get(sub),
      accessTokenTtl: () => this.state.accessTokenTtl,
    });
  }

  private toProvider(req: IncomingMessage, res: ServerResponse, body: Buffer): void {
    // The recorder has read the body already; the provider takes it from here.
    (req as IncomingMessage & { body?: Buffer }).body = body;
    this.provider.callback()(req, res);
  }

  /** The payment method a user chose, or null. */
  customerTypeOf(subject: string): string | null {
    return this.users.get(subject)?.customerType ?? null;
  }

  /** The subject behind an Authorization header, or null when it names no valid token. */
  async subjectFor(authorization?: string): Promise<string | null> {
    const match = /^Bearer (\S+)$/.exec(authorization ?? "");
    const token = match ? await this.provider.AccessToken.find(match[1]) : undefined;
    return token?.accountId && this.users.has(token.accountId) ? token.accountId : null;
  }

  /** The signed-in user behind the Bearer token, or null after a 401 answer. */
  private async bearer(req: IncomingMessage, res: ServerResponse): Promise<TestUser | null> {
    const match = /^Bearer (\S+)$/.exec(req.headers.authorization ?? "");
    const token = match ? await this.provider.AccessToken.find(match[1]) : undefined;
    const user = token?.accountId ? this.users.get(token.accountId) : undefined;
    if (!token || !user) {
      sendJson(res, 401, { error: "invalid_token" }, { "www-authenticate": 'Bearer error="invalid_token"' });
      return null;
    }
    return user;
  }

  private async me(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const user = await this.bearer(req, res);
    if (!user) return;
    sendJson(res, 200, {
      id: user.sub,
      email: user.email,
      name: user.name,
      hasActiveVantoKey: this.state.vantoKey !== null,
      customerType: user.customerType ?? null,
      ...this.state.profile,
    });
  }

  private async customerType(req: IncomingMessage, res: ServerResponse, body: Buffer): Promise<void> {
    const user = await this.bearer(req, res);
    if (!user) return;
    let type: unknown;
    try {
      type = (JSON.parse(body.toString("utf8")) as Record<string, unknown>).customer_type;
    } catch {
      type = undefined;
    }
    if (type !== "credit" && type !== "api") return sendJson(res, 400, { error: 'customer_type must be "credit" or "api"' });
    user.customerType = type;
    sendJson(res, 200, { customerType: type });
  }

  /** The account settings the page pushes; what they set comes back in "api/me". */
  private async putSetting(req: IncomingMessage, res: ServerResponse, path: string, body: Buffer): Promise<void> {
    if (!(await this.bearer(req, res))) return;
    let value: Record<string, unknown>;
    try {
      const parsed: unknown = JSON.parse(body.toString("utf8"));
      if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) throw new Error();
      value = parsed as Record<string, unknown>;
    } catch {
      return sendJson(res, 400, { error: "body must be a JSON object" });
    }
    const applied: Record<string, unknown> = {};
    for (const [from, to] of Object.entries(SETTING_PATHS[path])) if (value[from] !== undefined) applied[to] = value[from];
    this.state.profile = { ...this.state.profile, ...applied };
    sendJson(res, 200, applied);
  }

  private async vantoKey(req: IncomingMessage, res: ServerResponse, url: URL): Promise<void> {
    const user = await this.bearer(req, res);
    if (!user) return;
    if (url.searchParams.get("app") !== "tvk") return sendJson(res, 400, { error: "unknown app" });
    if (this.state.vantoKey === null && url.searchParams.get("issue") === "true") {
      this.state.vantoKey = `tvk_${randomBytes(24).toString("base64url")}`;
    }
    sendJson(res, 200, { vantoKey: this.state.vantoKey ?? "" });
  }

  private tokenExchange(req: IncomingMessage, res: ServerResponse, body: Buffer): void {
    let code: unknown;
    try {
      code = (JSON.parse(body.toString("utf8")) as Record<string, unknown>).code;
    } catch {
      code = undefined;
    }
    if (!isText(code)) return sendJson(res, 400, { error: "invalid_request", error_description: "code is required" });
    const entry = this.handoffCodes.get(code);
    this.handoffCodes.delete(code);
    if (!entry || entry.expiresAt <= Date.now()) {
      return sendJson(res, 400, { error: "invalid_grant", error_description: "hand-off code not found, expired or already used" });
    }
    // Redeemed as a refresh-token grant at the provider's own token endpoint,
    // so the answer is exactly what "connect/token" gives.
    const form = Buffer.from(new URLSearchParams({ grant_type: "refresh_token", refresh_token: entry.refreshToken, client_id: CLIENT_ID }).toString());
    req.url = "/connect/token";
    req.headers["content-type"] = "application/x-www-form-urlencoded";
    req.headers["content-length"] = String(form.length);
    this.toProvider(req, res, form);
  }

  /** The e-mail or user name (any case) with the exact password. */
  private credentialsMatch(name: string, password: string): boolean {
    const user = this.state.user;
    const given = name.trim().toLowerCase();
    return (given === user.email.toLowerCase() || given === user.preferredUsername.toLowerCase()) && password === this.state.password;
  }

  /** The sign-in form; `tried` is the name of a refused attempt, shown again with the error. */
  private signInPage(uid: string, clientId: string, tried: string | null): string {
    const user = this.state.user;
    const refused = tried !== null ? `<p class="error" role="alert">Wrong e-mail or password. Try again.</p>` : "";
    return (
      `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Sign in</title>` +
      `<meta name="viewport" content="width=device-width, initial-scale=1"><style>${SIGN_IN_STYLE}</style></head><body><main>` +
      `<h1>Sign in</h1><p class="client">to continue to ${escapeHtml(clientId)}</p>${refused}` +
      `<form method="post" action="/interaction/${escapeHtml(uid)}">` +
      `<label>E-mail or user name<input name="username" type="text" autocomplete="username"${tried === null ? " autofocus" : ""} required value="${escapeHtml(tried ?? "")}"></label>` +
      `<label>Password<input name="password" type="password" autocomplete="current-password"${tried === null ? "" : " autofocus"} required></label>` +
      `<div class="actions"><button type="submit" name="action" value="login">Sign in</button>` +
      `<button type="submit" name="action" value="deny" formnovalidate class="secondary">Cancel</button></div></form>` +
      `<p class="demo" data-username="${escapeHtml(user.email)}" data-password="${escapeHtml(this.state.password)}">` +
      `Demo account: <b>${escapeHtml(user.email)}</b>, password <b>${escapeHtml(this.state.password)}</b></p>` +
      `</main></body></html>`
    );
  }

  private async interaction(req: IncomingMessage, res: ServerResponse, body: Buffer): Promise<void> {
    let details;
    try {
      details = await this.provider.interactionDetails(req, res);
    } catch (err) {
      return sendHtml(res, 400, `<!DOCTYPE html><html><body><h1>Sign-in error</h1><p>${escapeHtml(err instanceof Error ? err.message : String(err))}</p></body></html>`);
    }
    if (req.method === "GET") return sendHtml(res, 200, this.signInPage(details.uid, String(details.params.client_id), null));
    if (req.method !== "POST") return sendHtml(res, 405, "<!DOCTYPE html><p>method not allowed</p>");
    const form = new URLSearchParams(body.toString("utf8"));
    if (form.get("action") === "deny") {
      await this.provider.interactionFinished(req, res, { error: "access_denied", error_description: "End-User aborted interaction" }, { mergeWithLastSubmission: false });
      return;
    }
    if (!this.credentialsMatch(form.get("username") ?? "", form.get("password") ?? "")) {
      return sendHtml(res, 401, this.signInPage(details.uid, String(details.params.client_id), form.get("username") ?? ""));
    }
    const user = this.state.user;
    const grant = new this.provider.Grant({ accountId: user.sub, clientId: String(details.params.client_id) });
    grant.addOIDCScope(String(details.params.scope ?? ""));
    const grantId = await grant.save();
    await this.provider.interactionFinished(req, res, { login: { accountId: user.sub }, consent: { grantId } }, { mergeWithLastSubmission: false });
  }
}
