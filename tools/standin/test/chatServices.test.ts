import assert from "node:assert/strict";
import { createServer, request, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { after, before, beforeEach, describe, it } from "node:test";

import { CatalogueService } from "../src/catalogue.ts";
import { ChatStandIn } from "../src/gateway.ts";

const WEB = "quorlan.example";
const API = "api.quorlan.example";

let server: Server;
let port: number;
const catalogue = new CatalogueService(WEB, API, (h) => (h === "Bearer good" ? "user-1" : null));
const chat = new ChatStandIn(API);

before(async () => {
  server = createServer((req, res) => {
    const parts: Buffer[] = [];
    req.on("data", (p: Buffer) => parts.push(p));
    req.on("end", async () => {
      const body = Buffer.concat(parts);
      if (await catalogue.handle(req, res, body)) return;
      if (chat.handle(req, res, body)) return;
      res.writeHead(404).end("unhandled");
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  port = (server.address() as AddressInfo).port;
});
after(() => new Promise<void>((resolve) => server.close(() => resolve())));
beforeEach(() => {
  catalogue.reset();
  chat.reset();
});

interface Answer {
  status: number;
  headers: Record<string, string | string[] | undefined>;
  raw: string[];
  text: string;
  json: any;
}

function call(host: string, method: string, path: string, headers: Record<string, string> = {}, body?: unknown): Promise<Answer> {
  return new Promise((resolve, reject) => {
    const data = body === undefined ? undefined : typeof body === "string" ? body : JSON.stringify(body);
    const req = request({ host: "127.0.0.1", port, method, path, headers: { host, ...headers } }, (res) => {
      const parts: Buffer[] = [];
      res.on("data", (p: Buffer) => parts.push(p));
      res.on("end", () => {
        const text = Buffer.concat(parts).toString("utf8");
        let json: unknown = null;
        try {
          json = JSON.parse(text);
        } catch {
          json = null;
        }
        resolve({ status: res.statusCode ?? 0, headers: res.headers, raw: res.rawHeaders, text, json });
      });
    });
    req.on("error", reject);
    req.end(data);
  });
}

describe("catalogue", () => {
  it("serves the bootstrap with an entity tag and answers 304 to a matching If-None-Match", async () => {
    const first = await call(WEB, "GET", "/api/catalog/v1/bootstrap?app=tvk", { accept: "application/json" });
    assert.equal(first.status, 200);
    assert.ok(Array.isArray(first.json.providers) && first.json.models.length > 0 && first.json.defaults.vanto);
    assert.equal(first.json.providers.find((p: any) => p.id === "vanto").api_base_url, `https://${API}`);
    const etag = first.headers.etag as string;
    const again = await call(WEB, "GET", "/api/catalog/v1/bootstrap?app=tvk", { "if-none-match": etag });
    assert.equal(again.status, 304);
    catalogue.configure({ document: { ...first.json, models: first.json.models.slice(1) } });
    const changed = await call(WEB, "GET", "/api/catalog/v1/bootstrap?app=tvk", { "if-none-match": etag });
    assert.equal(changed.status, 200);
    assert.notEqual(changed.headers.etag, etag);
  });

  it("refuses another app and serves only the web host", async () => {
    assert.equal((await call(WEB, "GET", "/api/catalog/v1/bootstrap?app=x")).status, 400);
    assert.equal((await call(API, "GET", "/api/catalog/v1/bootstrap?app=tvk")).status, 404);
  });

  it("answers the version without a token, and a configured one after a change", async () => {
    assert.deepEqual((await call(WEB, "GET", "/api/catalog/v1/version")).json, { version: "1" });
    catalogue.configure({ version: "2" });
    assert.deepEqual((await call(WEB, "GET", "/api/catalog/v1/version")).json, { version: "2" });
  });
});

describe("allowed models and preferences", () => {
  const auth = { authorization: "Bearer good", accept: "application/json" };

  it("needs an accepted token", async () => {
    for (const [method, path] of [["GET", "/api/me/allowed-models?app=tvk"], ["GET", "/api/me/model-preferences?app=tvk"], ["POST", "/api/me/model-preferences/touch"]]) {
      const answer = await call(WEB, method, path, { authorization: "Bearer bad" });
      assert.equal(answer.status, 401, path);
    }
  });

  it("lists the catalogue's models with availability, or a configured reply", async () => {
    const list = (await call(WEB, "GET", "/api/me/allowed-models?app=tvk", auth)).json;
    assert.equal(list.filtered_by, "credit");
    const deprecated = list.models.find((m: any) => m.is_deprecated);
    assert.deepEqual([deprecated.available_for_user, deprecated.unavailable_reason], [false, "deprecated"]);
    catalogue.configure({ allowedModels: { allowedModelIds: ["gpt-4o-mini"] } });
    assert.deepEqual((await call(WEB, "GET", "/api/me/allowed-models?app=tvk", auth)).json, { allowedModelIds: ["gpt-4o-mini"] });
  });

  it("keeps preferences per user, merges writes and stamps touches", async () => {
    const put = await call(WEB, "PUT", "/api/me/model-preferences", { ...auth, "content-type": "application/json" }, {
      app: "tvk",
      preferences: [{ model_id: "a", is_hidden: false, is_favorite: true }],
    });
    assert.equal(put.status, 200);
    await call(WEB, "PUT", "/api/me/model-preferences", auth, { app: "tvk", preferences: [{ model_id: "a", sort_order: 2 }] });
    await call(WEB, "POST", "/api/me/model-preferences/touch", { authorization: "Bearer good", "content-type": "application/json" }, { app: "tvk", model_id: "a" });
    const [pref] = (await call(WEB, "GET", "/api/me/model-preferences?app=tvk", auth)).json.preferences;
    assert.equal(pref.model_id, "a");
    assert.deepEqual([pref.is_hidden, pref.is_favorite, pref.sort_order], [false, true, 2]);
    assert.match(pref.last_used_utc, /^\d{4}-\d\d-\d\dT/);
  });

  for (const [name, body] of [
    ["not JSON", "nope"],
    ["no app", { preferences: [] }],
    ["an entry without model_id", { app: "tvk", preferences: [{ is_hidden: true }] }],
  ] as const) {
    it(`refuses a preference write with ${name}`, async () => {
      assert.equal((await call(WEB, "PUT", "/api/me/model-preferences", auth, body)).status, 400);
    });
  }
});

describe("gateway", () => {
  const body = { model: "vanto-auto", messages: [{ role: "user", content: "Hei der" }] };

  it("answers in the chat-completions shape with the scripted headers, in order, and the _kvr member", async () => {
    const kvr = { confidence: { score: 88, level: "high" }, data_source: "mixed" };
    chat.configure({
      headers: [["X-Vanto-Tokens-Saved", "42"], ["X-Vanto-Gross-Savings", "0.05"], ["X-Vanto-Recall-Sources", "W10="], ["X-Vanto-Tokens-Saved", "43"]],
      kvr,
      content: "Svar",
    });
    const answer = await call(API, "POST", "/v1/chat/completions", { authorization: "Bearer access", "x-vanto-key": "tvk_k" }, body);
    assert.equal(answer.status, 200);
    const lines = [];
    for (let i = 0; i < answer.raw.length; i += 2) if (answer.raw[i].startsWith("X-Vanto-")) lines.push([answer.raw[i], answer.raw[i + 1]]);
    assert.deepEqual(lines, [["X-Vanto-Tokens-Saved", "42"], ["X-Vanto-Gross-Savings", "0.05"], ["X-Vanto-Recall-Sources", "W10="], ["X-Vanto-Tokens-Saved", "43"]]);
    assert.deepEqual(answer.json.choices, [{ index: 0, message: { role: "assistant", content: "Svar" }, finish_reason: "stop" }]);
    assert.equal(answer.json.model, "vanto-auto");
    assert.deepEqual(answer.json._kvr, kvr);
  });

  it("refuses a request without Authorization and a body without a model", async () => {
    assert.equal((await call(API, "POST", "/v1/chat/completions", {}, body)).status, 401);
    assert.equal((await call(API, "POST", "/v1/chat/completions", { authorization: "Bearer x" }, { messages: [] })).status, 400);
  });

  it("leaves streamed requests and other methods to other handlers", async () => {
    assert.equal((await call(API, "POST", "/v1/chat/completions", { authorization: "Bearer x" }, { ...body, stream: true })).text, "unhandled");
    assert.equal((await call(API, "GET", "/v1/chat/completions")).text, "unhandled");
  });

  it("refuses bad scripted headers", () => {
    assert.throws(() => chat.configure({ headers: [["Bad Name", "x"]] }), /bad header name/);
    assert.throws(() => chat.configure({ headers: [["X-Ok", "a\r\nb"]] }), /bad value/);
  });
});

describe("providers", () => {
  it("answers OpenAI-compatible requests on each provider host with a Bearer key, without gateway headers", async () => {
    chat.configure({ headers: [["X-Vanto-Tokens-Saved", "1"]], kvr: { x: 1 } });
    for (const host of ["api.openai.com", "api.mistral.ai", "generativelanguage.googleapis.com"]) {
      const answer = await call(host, "POST", "/v1/chat/completions", { authorization: "Bearer sk-proj-x" }, { model: "m", messages: [{ role: "user", content: "q" }] });
      assert.equal(answer.status, 200, host);
      assert.equal(answer.json.choices[0].message.content, "Stand-in answer to: q");
      assert.equal(answer.json._kvr, undefined);
      assert.equal(answer.headers["x-vanto-tokens-saved"], undefined);
    }
    const refused = await call("api.openai.com", "POST", "/v1/chat/completions", {}, { model: "m", messages: [] });
    assert.equal(refused.status, 401);
    assert.equal(refused.json.error.message, "Incorrect API key provided.");
  });

  it("answers the Anthropic messages interface in its own shape", async () => {
    const headers = { "x-api-key": "sk-ant-api03-x", "anthropic-version": "2023-06-01", "content-type": "application/json" };
    const answer = await call("api.anthropic.com", "POST", "/v1/messages", headers, {
      model: "claude-sonnet", max_tokens: 8192, system: "be brief", messages: [{ role: "user", content: "two words" }],
    });
    assert.equal(answer.status, 200);
    assert.deepEqual(answer.json.content, [{ type: "text", text: "Stand-in answer to: two words" }]);
    assert.equal(answer.json.stop_reason, "end_turn");
    assert.deepEqual(answer.json.usage, { input_tokens: 4, output_tokens: 5 });
  });

  for (const [name, headers, body, status, type] of [
    ["no key", { "anthropic-version": "2023-06-01" }, { model: "c", max_tokens: 1, messages: [] }, 401, "authentication_error"],
    ["no version", { "x-api-key": "k" }, { model: "c", max_tokens: 1, messages: [] }, 400, "invalid_request_error"],
    ["a system message in the list", { "x-api-key": "k", "anthropic-version": "2023-06-01" }, { model: "c", max_tokens: 1, messages: [{ role: "system", content: "s" }] }, 400, "invalid_request_error"],
    ["no max_tokens", { "x-api-key": "k", "anthropic-version": "2023-06-01" }, { model: "c", messages: [] }, 400, "invalid_request_error"],
  ] as const) {
    it(`refuses an Anthropic request with ${name}`, async () => {
      const answer = await call("api.anthropic.com", "POST", "/v1/messages", headers, body);
      assert.equal(answer.status, status);
      assert.equal(answer.json.type, "error");
      assert.equal(answer.json.error.type, type);
    });
  }

  it("does not answer for hosts outside the allow-list or the messages path elsewhere", async () => {
    assert.equal((await call("evil.example", "POST", "/v1/chat/completions", { authorization: "Bearer x" }, { model: "m", messages: [] })).text, "unhandled");
    assert.equal((await call("api.openai.com", "POST", "/v1/messages", { "x-api-key": "k" }, {})).text, "unhandled");
  });
});
