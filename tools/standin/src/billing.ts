// The account site's billing paths: terms, usage history, green-AI formulas
// (with entity tag), plan, employees, key summary, exchange rates, checkout,
// refund and account status. Each answer is a setting a test can replace; a
// null setting answers 404, as a path the site has not deployed.
import { createHash } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";

import type { Authorize } from "./catalogue.ts";

export type HistoryVariant = "entries" | "periods" | "summary";

export interface Reply {
  status: number;
  body: unknown;
}

export interface BillingSettingsView {
  /** "/api/me/billing-settings"; null: 404, so the page asks the second path. */
  meSettings: unknown;
  /** "/api/billing/settings". */
  billingSettings: unknown;
  historyVariant: HistoryVariant;
  /** Replaces the variant's reply when set. */
  history: unknown;
  formulas: unknown;
  plan: unknown;
  employees: unknown;
  keysSummary: unknown;
  providerKeys: unknown;
  exchangeRates: unknown;
  /** The checkout reply; its body's url is what the page opens. */
  checkout: Reply;
  refund: Reply;
  accountStatus: unknown;
}

const SETTINGS_REPLY = {
  savings_share_quorlan: 0.4,
  savings_share_customer: 0.6,
  customer_type: "credit",
  min_credit_purchase_usd: 5,
  balance_critical_threshold_usd: 1,
  balance_warn_threshold_usd: 5,
};

const entry = (i: number) => ({
  timestamp: `2026-12-${String(10 + i).padStart(2, "0")}T12:00:00Z`,
  provider: "openai",
  model: "gpt-4o-mini",
  tokens_input_sent: 1000,
  tokens_output: 500,
  tokens_input_saved: 9000,
  customer_charge_usd: 0.01,
  gross_savings_usd: 0.05,
  customer_savings_usd: 0.03,
  quorlan_profit_usd: 0.02,
  balance_after_usd: 25 - i * 0.01,
});

const period = (i: number) => ({
  date: `2026-12-${String(10 + i).padStart(2, "0")}`,
  customer_charge_usd: 0.02,
  gross_savings_usd: 0.1,
  customer_savings_usd: 0.06,
  quorlan_profit_usd: 0.04,
  request_count: 2,
  tokens_used: 3000,
});

/** The three reply shapes the page must read, each with the server's integrity checks. */
export function historyReply(variant: HistoryVariant): unknown {
  const integrity = { sum_drift_usd: 0, sum_ok: true, tokens_ok: true };
  switch (variant) {
    case "entries":
      return { entries: [0, 1, 2].map(entry), summary: { _integrity: integrity } };
    case "periods":
      return { entries: [], periods: [0, 1].map(period), summary: { _integrity: integrity } };
    case "summary":
      return {
        entries: [0, 1].map(entry),
        periods: [0].map(period),
        summary: {
          total_spent_usd: 2, total_savings_usd: 8, total_customer_savings_usd: 4.8, total_quorlan_profit_usd: 3.2,
          total_tokens_saved: 18000, total_tokens_used: 2_000_000, total_requests: 2, total_co2_kg: 1.5,
          _integrity: { sum_drift_usd: 0.02, sum_ok: false, tokens_ok: true },
        },
      };
  }
}

function defaults(): BillingSettingsView {
  return {
    meSettings: SETTINGS_REPLY,
    billingSettings: SETTINGS_REPLY,
    historyVariant: "entries",
    history: null,
    formulas: { formulas: { "tokens-per-kwh": 1_000_000, "compression-ratio-default": 0.91 } },
    plan: { plan_code: "free-plan", plan_name: "Free plan", employee_count: 1, company_name: null },
    employees: { employees: [{ name: "Test User", email: "test.user@quorlan.example", role: "Owner", active: true }] },
    keysSummary: { count: 1 },
    providerKeys: { keys: [] },
    exchangeRates: { rates: [{ from: "USD", to: "NOK", rate: 10.5 }, { from: "USD", to: "EUR", rate: 0.9 }] },
    checkout: { status: 200, body: { url: "https://checkout.quorlan.example/pay/cs_test_1" } },
    refund: { status: 200, body: { amount_usd: 3, refund_id: "re_test_1" } },
    accountStatus: { account_age_days: 120, arrears_usd: 0, suspended: false, in_collections: false, bonus_grants: [] },
  };
}

function sendJson(res: ServerResponse, status: number, value: unknown, headers: Record<string, string> = {}): void {
  const body = typeof value === "string" ? value : JSON.stringify(value);
  res.writeHead(status, { "content-type": "application/json", "content-length": Buffer.byteLength(body), "cache-control": "no-store", ...headers });
  res.end(body);
}

const AUTHORIZED: Record<string, keyof BillingSettingsView> = {
  "GET /api/me/billing-settings": "meSettings",
  "GET /api/billing/settings": "billingSettings",
  "GET /api/me/plan": "plan",
  "GET /api/me/employees": "employees",
  "GET /api/me/api-keys-summary": "keysSummary",
  "GET /api/me/provider-keys": "providerKeys",
  "GET /api/me/account-status": "accountStatus",
};

const PATHS = new Set([
  ...Object.keys(AUTHORIZED).map((r) => r.split(" ")[1]),
  "/api/usage/history", "/api/green-ai/formulas", "/api/exchange-rates", "/api/checkout/create", "/api/refund/request",
]);

function isReply(v: unknown): v is Reply {
  return typeof v === "object" && v !== null && typeof (v as Reply).status === "number";
}

export class BillingService {
  private settings = defaults();

  constructor(
    readonly webHost: string,
    private readonly authorize: Authorize,
    /** The payment method a user chose through "PUT /api/me/customer-type"; null when never chosen. */
    private readonly customerTypeOf: (subject: string) => string | null = () => null,
  ) {}

  reset(): void {
    this.settings = defaults();
  }

  view(): BillingSettingsView & { formulasEtag: string } {
    return { ...this.settings, formulasEtag: this.etag() };
  }

  /** Replaces some settings; throws with the reason when a value is unusable. */
  configure(patch: unknown): ReturnType<BillingService["view"]> {
    if (typeof patch !== "object" || patch === null || Array.isArray(patch)) throw new Error("billing settings are an object");
    const p = patch as Record<string, unknown>;
    const known = new Set(Object.keys(defaults()));
    for (const key of Object.keys(p)) if (!known.has(key)) throw new Error(`unknown billing setting ${key}`);
    if (p.historyVariant !== undefined && !["entries", "periods", "summary"].includes(p.historyVariant as string)) {
      throw new Error("historyVariant is entries, periods or summary");
    }
    for (const key of ["checkout", "refund"] as const) if (p[key] !== undefined && !isReply(p[key])) throw new Error(`${key} is {status, body}`);
    this.settings = { ...this.settings, ...(p as Partial<BillingSettingsView>) };
    return this.view();
  }

  serves(hostHeader: string, target: string): boolean {
    const host = hostHeader.replace(/:\d+$/, "").toLowerCase();
    return host === this.webHost && PATHS.has(target.split("?")[0]);
  }

  /** Answers the request when it is one of the billing paths; false otherwise. */
  async handle(req: IncomingMessage, res: ServerResponse): Promise<boolean> {
    if (!this.serves(req.headers.host ?? "", req.url ?? "")) return false;
    const url = new URL(req.url ?? "/", "https://billing");
    const route = `${req.method} ${url.pathname}`;
    // Formulas and rates are public.
    if (route === "GET /api/green-ai/formulas") return this.formulas(req, res);
    if (route === "GET /api/exchange-rates") return this.answer(res, this.settings.exchangeRates);
    const subject = await this.authorize(req.headers.authorization);
    if (subject === null) {
      sendJson(res, 401, { error: "invalid_token" }, { "www-authenticate": 'Bearer error="invalid_token"' });
      return true;
    }
    const setting = AUTHORIZED[route];
    if (setting === "meSettings" || setting === "billingSettings") return this.answer(res, this.termsFor(this.settings[setting], subject));
    if (setting) return this.answer(res, this.settings[setting]);
    switch (route) {
      case "GET /api/usage/history":
        return this.answer(res, this.settings.history ?? historyReply(this.settings.historyVariant));
      case "POST /api/checkout/create":
        return this.answer(res, this.settings.checkout.body, this.settings.checkout.status);
      case "POST /api/refund/request":
        return this.answer(res, this.settings.refund.body, this.settings.refund.status);
    }
    sendJson(res, 405, { error: "method not allowed" });
    return true;
  }

  // The terms carry the payment method the user chose, as the site's do.
  private termsFor(terms: unknown, subject: string): unknown {
    const chosen = this.customerTypeOf(subject);
    if (!chosen || typeof terms !== "object" || terms === null || Array.isArray(terms)) return terms;
    return { ...terms, customer_type: chosen };
  }

  private answer(res: ServerResponse, value: unknown, status = 200): true {
    if (value === null) sendJson(res, 404, { error: "not deployed" });
    else sendJson(res, status, value);
    return true;
  }

  private etag(): string {
    return `"${createHash("sha256").update(JSON.stringify(this.settings.formulas)).digest("hex").slice(0, 16)}"`;
  }

  private formulas(req: IncomingMessage, res: ServerResponse): true {
    if (this.settings.formulas === null) return this.answer(res, null);
    const etag = this.etag();
    if (req.headers["if-none-match"] === etag) {
      res.writeHead(304, { etag });
      res.end();
      return true;
    }
    sendJson(res, 200, this.settings.formulas, { etag, "cache-control": "no-cache" });
    return true;
  }
}
