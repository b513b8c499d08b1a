// The maker's model catalogue and the account paths around it: the bootstrap
// document (with entity tag), the catalogue version, the user's allowed
// models and model preferences. Answers JSON on the web host only.
import { createHash } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";

export interface CatalogueProvider {
  id: string;
  display_name: string;
  api_base_url: string;
  api_key_regex: string;
  api_key_prefix: string;
}

export interface CatalogueModel {
  id: string;
  display_name: string;
  provider_id: string;
  input_price_per_1k_usd: number;
  output_price_per_1k_usd: number;
  is_deprecated: boolean;
  categories?: string[];
  tier: string;
  max_context_tokens: number;
  max_output_tokens: number;
}

export interface CatalogueDocument {
  providers: CatalogueProvider[];
  models: CatalogueModel[];
  defaults: Record<string, string>;
  categories?: { code: string; display_name_en: string; display_name_nb: string }[];
}

/** The subject behind an Authorization header, or null when it is not accepted. */
export type Authorize = (authorization: string | undefined) => Promise<string | null> | string | null;

export interface CatalogueSettings {
  document: CatalogueDocument;
  version: string;
  /** The reply of "/api/me/allowed-models"; null: built from the document's models. */
  allowedModels: unknown;
}

export interface StoredPreference {
  model_id: string;
  is_hidden: boolean;
  is_favorite: boolean;
  sort_order: number | null;
  last_used_utc: string | null;
}

export function defaultCatalogue(apiHost: string): CatalogueDocument {
  const model = (id: string, name: string, provider: string, tier: string, out: number, extra: Partial<CatalogueModel> = {}): CatalogueModel => ({
    id, display_name: name, provider_id: provider, input_price_per_1k_usd: 0.001, output_price_per_1k_usd: 0.002,
    is_deprecated: false, categories: ["chat"], tier, max_context_tokens: 128000, max_output_tokens: out, ...extra,
  });
  return {
    providers: [
      { id: "vanto", display_name: "Vanto", api_base_url: `https://${apiHost}`, api_key_regex: "", api_key_prefix: "tvk_" },
      { id: "openai", display_name: "OpenAI", api_base_url: "https://api.openai.com", api_key_regex: "^sk-(?!ant-)", api_key_prefix: "" },
      { id: "anthropic", display_name: "Anthropic", api_base_url: "https://api.anthropic.com", api_key_regex: "^sk-ant-", api_key_prefix: "" },
      { id: "google", display_name: "Google", api_base_url: "https://generativelanguage.googleapis.com", api_key_regex: "^AIza", api_key_prefix: "" },
      { id: "mistral", display_name: "Mistral", api_base_url: "https://api.mistral.ai", api_key_regex: "", api_key_prefix: "" },
    ],
    models: [
      model("vanto-auto", "Vanto Auto", "vanto", "standard", 4096),
      model("gpt-4o-mini", "GPT-4o mini", "openai", "fast", 16384),
      model("claude-sonnet", "Claude Sonnet", "anthropic", "premium", 8192),
      model("gemini-flash", "Gemini Flash", "google", "fast", 8192),
      model("mistral-large", "Mistral Large", "mistral", "premium", 4096, { is_deprecated: true }),
    ],
    defaults: { vanto: "vanto-auto", openai: "gpt-4o-mini", anthropic: "claude-sonnet", google: "gemini-flash", mistral: "mistral-large" },
    categories: [{ code: "chat", display_name_en: "Chat", display_name_nb: "Chat" }],
  };
}

function sendJson(res: ServerResponse, status: number, value: unknown, headers: Record<string, string> = {}): void {
  const body = JSON.stringify(value);
  res.writeHead(status, { "content-type": "application/json", "content-length": Buffer.byteLength(body), ...headers });
  res.end(body);
}

/** Any non-empty Bearer token; the subject is the token itself. */
const anyBearer: Authorize = (authorization) => /^Bearer (\S+)$/.exec(authorization ?? "")?.[1] ?? null;

const PATHS = [
  "/api/catalog/v1/bootstrap",
  "/api/catalog/v1/version",
  "/api/me/allowed-models",
  "/api/me/model-preferences",
  "/api/me/model-preferences/touch",
];

export class CatalogueService {
  private settings!: CatalogueSettings;
  private readonly preferences = new Map<string, Map<string, StoredPreference>>();

  constructor(
    readonly webHost: string,
    private readonly apiHost: string,
    private readonly authorize: Authorize = anyBearer,
    /** The payment method a user chose through "PUT /api/me/customer-type"; null when never chosen. */
    private readonly customerTypeOf: (subject: string) => string | null = () => null,
  ) {
    this.reset();
  }

  reset(): void {
    this.settings = { document: defaultCatalogue(this.apiHost), version: "1", allowedModels: null };
    this.preferences.clear();
  }

  view(): CatalogueSettings & { etag: string; preferences: Record<string, StoredPreference[]> } {
    const preferences: Record<string, StoredPreference[]> = {};
    for (const [sub, list] of this.preferences) preferences[sub] = [...list.values()];
    return { ...this.settings, etag: this.etag(), preferences };
  }

  /** Replaces some settings; throws with the reason when a value is unusable. */
  configure(patch: unknown): ReturnType<CatalogueService["view"]> {
    if (typeof patch !== "object" || patch === null || Array.isArray(patch)) throw new Error("catalogue settings are an object");
    const p = patch as Record<string, unknown>;
    const next = { ...this.settings };
    if (p.document !== undefined) {
      if (typeof p.document !== "object" || p.document === null) throw new Error("document is an object");
      next.document = p.document as CatalogueDocument;
    }
    if (p.version !== undefined) {
      if (typeof p.version !== "string") throw new Error("version must be a text");
      next.version = p.version;
    }
    if (p.allowedModels !== undefined) next.allowedModels = p.allowedModels;
    this.settings = next;
    return this.view();
  }

  serves(hostHeader: string, target: string): boolean {
    const host = hostHeader.replace(/:\d+$/, "").toLowerCase();
    return host === this.webHost && PATHS.includes(target.split("?")[0]);
  }

  /** Answers the request when it is one of the catalogue's; false otherwise. */
  async handle(req: IncomingMessage, res: ServerResponse, body: Buffer): Promise<boolean> {
    if (!this.serves(req.headers.host ?? "", req.url ?? "")) return false;
    const url = new URL(req.url ?? "/", "https://catalogue");
    const route = `${req.method} ${url.pathname}`;
    switch (route) {
      case "GET /api/catalog/v1/bootstrap":
        this.bootstrap(req, res, url);
        return true;
      case "GET /api/catalog/v1/version":
        sendJson(res, 200, { version: this.settings.version });
        return true;
    }
    const subject = await this.authorize(req.headers.authorization);
    if (subject === null) {
      sendJson(res, 401, { error: "invalid_token" }, { "www-authenticate": 'Bearer error="invalid_token"' });
      return true;
    }
    switch (route) {
      case "GET /api/me/allowed-models":
        sendJson(res, 200, this.settings.allowedModels ?? this.defaultAllowed(this.customerTypeOf(subject) ?? "credit"));
        return true;
      case "GET /api/me/model-preferences":
        sendJson(res, 200, { app: url.searchParams.get("app") ?? "", preferences: [...this.prefsOf(subject).values()] });
        return true;
      case "PUT /api/me/model-preferences":
        this.savePreferences(res, subject, body);
        return true;
      case "POST /api/me/model-preferences/touch":
        this.touch(res, subject, body);
        return true;
    }
    sendJson(res, 405, { error: "method not allowed" });
    return true;
  }

  private etag(): string {
    return `"${createHash("sha256").update(JSON.stringify(this.settings.document)).digest("hex").slice(0, 16)}"`;
  }

  private bootstrap(req: IncomingMessage, res: ServerResponse, url: URL): void {
    if (url.searchParams.get("app") !== "tvk") return sendJson(res, 400, { error: "unknown app" });
    const etag = this.etag();
    if (req.headers["if-none-match"] === etag) {
      res.writeHead(304, { etag });
      return void res.end();
    }
    sendJson(res, 200, this.settings.document, { etag, "cache-control": "no-cache" });
  }

  private defaultAllowed(customerType: string): unknown {
    return {
      filtered_by: customerType,
      models: this.settings.document.models.map((m) => ({
        id: m.id,
        provider_id: m.provider_id,
        provider_name: this.settings.document.providers.find((p) => p.id === m.provider_id)?.display_name ?? m.provider_id,
        display_name: m.display_name,
        available_for_user: !m.is_deprecated,
        unavailable_reason: m.is_deprecated ? "deprecated" : null,
        is_deprecated: m.is_deprecated,
      })),
      customer_type: customerType,
      use_proxy: true,
      app: "tvk",
    };
  }

  private prefsOf(subject: string): Map<string, StoredPreference> {
    let list = this.preferences.get(subject);
    if (!list) this.preferences.set(subject, (list = new Map()));
    return list;
  }

  private readJson(res: ServerResponse, body: Buffer): Record<string, unknown> | null {
    try {
      const value: unknown = JSON.parse(body.toString("utf8"));
      if (typeof value === "object" && value !== null && !Array.isArray(value)) return value as Record<string, unknown>;
    } catch {
      // answered below
    }
    sendJson(res, 400, { error: "body must be a JSON object" });
    return null;
  }

  private savePreferences(res: ServerResponse, subject: string, body: Buffer): void {
    const value = this.readJson(res, body);
    if (!value) return;
    if (value.app !== "tvk" || !Array.isArray(value.preferences)) return sendJson(res, 400, { error: "app and preferences are required" });
    const prefs = this.prefsOf(subject);
    for (const item of value.preferences as Record<string, unknown>[]) {
      if (typeof item?.model_id !== "string" || item.model_id === "") return sendJson(res, 400, { error: "model_id is required" });
      const old = prefs.get(item.model_id);
      prefs.set(item.model_id, {
        model_id: item.model_id,
        is_hidden: typeof item.is_hidden === "boolean" ? item.is_hidden : (old?.is_hidden ?? false),
        is_favorite: typeof item.is_favorite === "boolean" ? item.is_favorite : (old?.is_favorite ?? false),
        sort_order: typeof item.sort_order === "number" ? item.sort_order : (old?.sort_order ?? null),
        last_used_utc: old?.last_used_utc ?? null,
      });
    }
    sendJson(res, 200, { preferences: [...prefs.values()] });
  }

  private touch(res: ServerResponse, subject: string, body: Buffer): void {
    const value = this.readJson(res, body);
    if (!value) return;
    if (typeof value.model_id !== "string" || value.model_id === "") return sendJson(res, 400, { error: "model_id is required" });
    const prefs = this.prefsOf(subject);
    const old = prefs.get(value.model_id);
    prefs.set(value.model_id, {
      model_id: value.model_id,
      is_hidden: old?.is_hidden ?? false,
      is_favorite: old?.is_favorite ?? false,
      sort_order: old?.sort_order ?? null,
      last_used_utc: new Date().toISOString(),
    });
    sendJson(res, 200, { ok: true });
  }
}
