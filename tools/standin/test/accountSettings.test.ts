import assert from "node:assert/strict";
import { createServer, request, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { after, before, beforeEach, describe, it } from "node:test";

import { AccountSettingsService } from "../src/accountSettings.ts";

const WEB = "quorlan.example";
let server: Server;
let port: number;
const settings = new AccountSettingsService(WEB, (h) => (h === "Bearer good" ? "user-1" : null));

before(async () => {
  server = createServer((req, res) => {
    const parts: Buffer[] = [];
    req.on("data", (p: Buffer) => parts.push(p));
    req.on("end", async () => {
      if (await settings.handle(req, res, Buffer.concat(parts))) return;
      res.writeHead(404).end("unhandled");
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  port = (server.address() as AddressInfo).port;
});
after(() => new Promise<void>((resolve) => server.close(() => resolve())));
beforeEach(() => settings.reset());

function call(method: string, path: string, body?: unknown): Promise<{ status: number; body: string; type?: string }> {
  return new Promise((resolve, reject) => {
    const req = request({ host: "127.0.0.1", port, method, path, headers: { host: WEB, authorization: "Bearer good" } }, (res) => {
      let text = "";
      res.on("data", (p: Buffer) => (text += p.toString("utf8")));
      res.on("end", () => resolve({ status: res.statusCode ?? 0, body: text, type: res.headers["content-type"] }));
    });
    req.on("error", reject);
    req.end(body === undefined ? undefined : JSON.stringify(body));
  });
}

describe("account settings stand-in", () => {
  it("stores provider keys without ever answering the key, tolerating repeated writes", async () => {
    const key = "sk-proj-secret0123456789";
    assert.equal((await call("POST", "/api/me/provider-keys", { provider: "openai", key })).status, 201);
    assert.equal((await call("POST", "/api/me/provider-keys", { provider: "openai", key })).status, 200);
    const list = await call("GET", "/api/me/provider-keys");
    assert.equal(JSON.parse(list.body).keys.length, 1);
    assert.ok(!list.body.includes(key));
    assert.equal(JSON.parse((await call("PUT", "/api/me/provider-keys/openai", { active: false })).body).active, false);
    assert.equal((await call("DELETE", "/api/me/provider-keys/openai")).status, 200);
    assert.equal((await call("DELETE", "/api/me/provider-keys/openai")).status, 404);
  });

  it("answers a key test as configured, JSON or not", async () => {
    await call("POST", "/api/me/provider-keys", { provider: "openai", key: "sk-x" });
    assert.equal(JSON.parse((await call("POST", "/api/me/provider-keys/openai/test")).body).ok, true);
    settings.configure({ keyTest: { status: 500, body: "<html>down</html>", contentType: "text/html" } });
    const html = await call("POST", "/api/me/provider-keys/openai/test");
    assert.deepEqual([html.status, html.type, html.body], [500, "text/html", "<html>down</html>"]);
  });

  it("keeps the top-up switch and answers 404 for paths the site has not deployed", async () => {
    assert.equal(JSON.parse((await call("PUT", "/api/me/autotopup", { enabled: true })).body).enabled, true);
    assert.equal(JSON.parse((await call("GET", "/api/me/autotopup")).body).enabled, true);
    settings.configure({ autotopup: null, notificationPreferences: null });
    assert.equal((await call("GET", "/api/me/autotopup")).status, 404);
    assert.equal((await call("GET", "/api/me/notification-preferences")).status, 404);
    assert.throws(() => settings.configure({ nope: 1 }), /unknown account setting/);
  });
});
