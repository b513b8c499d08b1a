import assert from "node:assert/strict";
import { createServer, request, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { after, before, beforeEach, describe, it } from "node:test";

import { StreamingGatewayStandIn } from "../src/streamingGateway.ts";

const API = "api.quorlan.example";
const gateway = new StreamingGatewayStandIn(API);
let server: Server;
let port: number;

before(async () => {
  server = createServer((req, res) => {
    const parts: Buffer[] = [];
    req.on("data", (p: Buffer) => parts.push(p));
    req.on("end", () => {
      if (gateway.handle(req, res, Buffer.concat(parts))) return;
      res.writeHead(404).end("unhandled");
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  port = (server.address() as AddressInfo).port;
});
after(() => {
  server.closeAllConnections();
  return new Promise<void>((resolve) => server.close(() => resolve()));
});
beforeEach(() => gateway.reset());

interface Answer {
  status: number;
  headers: Record<string, string | string[] | undefined>;
  text: string;
  aborted: boolean;
  firstByteMs: number;
}

const AUTH = { authorization: "Bearer tok", "x-vanto-key": "vk-1", "content-type": "application/json" };
const streamBody = { model: "gpt-4o-mini", stream: true, messages: [{ role: "system", content: "sys" }, { role: "user", content: "Hi there" }] };

function post(body: unknown, headers: Record<string, string> = AUTH, host = API): Promise<Answer> {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    let firstByteMs = -1;
    const req = request({ host: "127.0.0.1", port, method: "POST", path: "/v1/chat/completions", headers: { host, ...headers } }, (res) => {
      const parts: Buffer[] = [];
      let aborted = false;
      res.on("data", (p: Buffer) => {
        if (firstByteMs < 0 && p.toString().includes('"content":"') && !p.toString().includes('"content":""')) firstByteMs = Date.now() - started;
        parts.push(p);
      });
      res.on("aborted", () => (aborted = true));
      res.on("error", () => (aborted = true));
      res.on("close", () =>
        resolve({ status: res.statusCode ?? 0, headers: res.headers, text: Buffer.concat(parts).toString("utf8"), aborted: aborted || !res.complete, firstByteMs }),
      );
    });
    req.on("error", reject);
    req.end(JSON.stringify(body));
  });
}

const contents = (text: string) =>
  text
    .split("\n")
    .filter((l) => l.startsWith("data: {"))
    .map((l) => JSON.parse(l.slice(6)).choices[0].delta.content ?? "")
    .join("");

describe("streamed chat completions", () => {
  it("streams the default answer with the configured headers and ends with [DONE]", async () => {
    gateway.configure({ headers: [["X-Vanto-Tokens-Saved", "42"], ["X-Vanto-Customer-Charge-Usd", "0.01"]] });
    const a = await post(streamBody);
    assert.equal(a.status, 200);
    assert.equal(a.headers["x-vanto-tokens-saved"], "42");
    assert.match(String(a.headers["content-type"]), /text\/event-stream/);
    assert.equal(contents(a.text), "Stand-in answer to: Hi there");
    assert.ok(a.text.trimEnd().endsWith("data: [DONE]"));
    assert.deepEqual(gateway.view().counts, { streams: 1, titles: 0 });
  });

  it("plays scripted pieces in order, one plan per request, then the fallback", async () => {
    gateway.addPlans([{ pieces: [{ text: "a" }, { text: "b", delayMs: 20 }] }, { pieces: [{ text: "second" }] }]);
    assert.equal(contents((await post(streamBody)).text), "ab");
    assert.equal(contents((await post(streamBody)).text), "second");
    assert.equal(contents((await post(streamBody)).text), "Stand-in answer to: Hi there");
  });

  it("keeps silent after the headers for the given time", async () => {
    gateway.addPlans({ silenceMs: 150, pieces: [{ text: "late" }] });
    const a = await post(streamBody);
    assert.equal(contents(a.text), "late");
    assert.ok(a.firstByteMs >= 140, `first content after ${a.firstByteMs} ms`);
  });

  it("drops the connection after the pieces", async () => {
    gateway.addPlans({ pieces: [{ text: "partial" }], drop: true });
    const a = await post(streamBody);
    assert.equal(contents(a.text), "partial");
    assert.equal(a.aborted, true);
    assert.ok(!a.text.includes("[DONE]"));
  });

  const errors: [string, number, string, [string, string][]][] = [
    ["402", 402, '{"error":{"message":"insufficient balance"}}', []],
    ["429", 429, '{"retry_after":30}', [["Retry-After", "30"]]],
    ["500", 500, "upstream broke", []],
  ];
  for (const [name, status, body, headers] of errors) {
    it(`answers an error status ${name} with its body and no stream`, async () => {
      gateway.addPlans({ status, errorBody: body, errorHeaders: headers });
      const a = await post(streamBody);
      assert.equal(a.status, status);
      assert.equal(a.text, body);
      for (const [n, v] of headers) assert.equal(a.headers[n.toLowerCase()], v);
    });
  }

  it("rejects a listed product key with invalid_vanto_key", async () => {
    gateway.configure({ rejectedKeys: ["vk-1"] });
    const a = await post(streamBody);
    assert.equal(a.status, 401);
    assert.match(a.text, /invalid_vanto_key/);
    assert.equal((await post(streamBody, { ...AUTH, "x-vanto-key": "vk-2" })).status, 200);
  });

  it("refuses a request without a bearer token", async () => {
    assert.equal((await post(streamBody, { "content-type": "application/json" })).status, 401);
  });

  it("streams on a provider's OpenAI-style host too", async () => {
    assert.equal(contents((await post(streamBody, AUTH, "api.openai.com")).text), "Stand-in answer to: Hi there");
  });
});

describe("title requests", () => {
  it("answers the title prompt with the configured title and counts it", async () => {
    gateway.configure({ title: "Trip to Oslo" });
    const a = await post({
      model: "gpt-4o-mini",
      messages: [{ role: "system", content: "You will read the last few turns of a chat conversation and return a short, descriptive title for it." }],
    });
    assert.equal(a.status, 200);
    assert.equal(JSON.parse(a.text).choices[0].message.content, "Trip to Oslo");
    assert.deepEqual(gateway.view().counts, { streams: 0, titles: 1 });
  });

  it("leaves other non-streamed requests to the next handler", async () => {
    const a = await post({ model: "m", messages: [{ role: "user", content: "x" }] });
    assert.equal(a.status, 404);
  });
});

describe("settings", () => {
  it("refuses unusable values", () => {
    assert.throws(() => gateway.configure({ headers: [["bad name", "x"]] }), /bad header name/);
    assert.throws(() => gateway.addPlans({ status: 42 }), /status/);
    assert.throws(() => gateway.configure({ rejectedKeys: [1] }), /rejectedKeys/);
  });
});
