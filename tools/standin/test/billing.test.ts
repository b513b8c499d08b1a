import assert from "node:assert/strict";
import { createServer, request, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { after, before, beforeEach, describe, it } from "node:test";

import { BillingService } from "../src/billing.ts";

const WEB = "quorlan.example";
let server: Server;
let port: number;
const billing = new BillingService(WEB, (h) => (h === "Bearer good" ? "user-1" : null));

before(async () => {
  server = createServer(async (req, res) => {
    if (await billing.handle(req, res)) return;
    res.writeHead(404).end("unhandled");
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  port = (server.address() as AddressInfo).port;
});
after(() => new Promise<void>((resolve) => server.close(() => resolve())));
beforeEach(() => billing.reset());

function call(method: string, path: string, headers: Record<string, string> = {}): Promise<{ status: number; body: string; etag?: string }> {
  return new Promise((resolve, reject) => {
    const req = request({ host: "127.0.0.1", port, method, path, headers: { host: WEB, authorization: "Bearer good", ...headers } }, (res) => {
      let body = "";
      res.on("data", (p: Buffer) => (body += p.toString("utf8")));
      res.on("end", () => resolve({ status: res.statusCode ?? 0, body, etag: res.headers.etag as string | undefined }));
    });
    req.on("error", reject);
    req.end();
  });
}

describe("billing stand-in", () => {
  it("answers 404 for an undeployed path and 401 without a token", async () => {
    billing.configure({ meSettings: null });
    assert.equal((await call("GET", "/api/me/billing-settings")).status, 404);
    assert.equal((await call("GET", "/api/billing/settings")).status, 200);
    assert.equal((await call("GET", "/api/me/plan", { authorization: "Bearer bad" })).status, 401);
  });

  it("revalidates the formulas by entity tag, without a token", async () => {
    const first = await call("GET", "/api/green-ai/formulas", { authorization: "" });
    assert.equal(first.status, 200);
    assert.equal((await call("GET", "/api/green-ai/formulas", { "if-none-match": first.etag! })).status, 304);
    billing.configure({ formulas: { "tokens-per-kwh": 2 } });
    assert.equal((await call("GET", "/api/green-ai/formulas", { "if-none-match": first.etag! })).status, 200);
  });

  it("serves each history variant with its integrity member, and refuses unknown settings", async () => {
    for (const variant of ["entries", "periods", "summary"] as const) {
      billing.configure({ historyVariant: variant });
      const body = JSON.parse((await call("GET", "/api/usage/history?period=day")).body);
      assert.ok(body.summary._integrity, variant);
    }
    assert.throws(() => billing.configure({ nope: 1 }), /unknown billing setting/);
    assert.throws(() => billing.configure({ checkout: { url: "x" } }), /checkout is/);
  });
});
