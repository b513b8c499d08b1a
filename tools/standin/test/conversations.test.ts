import assert from "node:assert/strict";
import { createServer, request, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { after, before, beforeEach, describe, it } from "node:test";

import { ConversationStore } from "../src/conversations.ts";

let server: Server;
let port: number;
const tokens: Record<string, string> = { "Bearer a": "user-a", "Bearer b": "user-b" };
const store = new ConversationStore(async (h) => tokens[h ?? ""] ?? null);

before(async () => {
  server = createServer((req, res) => {
    const parts: Buffer[] = [];
    req.on("data", (p: Buffer) => parts.push(p));
    req.on("end", () => void store.handle(req, res, Buffer.concat(parts)));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  port = (server.address() as AddressInfo).port;
});
after(() => new Promise<void>((resolve) => server.close(() => resolve())));
beforeEach(() => store.reset());

function call(token: string, method: string, path: string, body?: unknown): Promise<{ status: number; json: any }> {
  return new Promise((resolve, reject) => {
    const data = body === undefined ? undefined : JSON.stringify(body);
    const req = request({ host: "127.0.0.1", port, method, path, headers: { authorization: token } }, (res) => {
      const parts: Buffer[] = [];
      res.on("data", (p: Buffer) => parts.push(p));
      res.on("end", () => resolve({ status: res.statusCode ?? 0, json: JSON.parse(Buffer.concat(parts).toString("utf8")) }));
    });
    req.on("error", reject);
    req.end(data);
  });
}

describe("conversation store", () => {
  it("pulls what changed since a sequence number, per user, with deletions marked", async () => {
    await call("Bearer a", "POST", "/api/ai/conversations", { id: "c1", title: "One" });
    await call("Bearer a", "POST", "/api/ai/conversations/c1/messages", { messages: [{ id: "m1", role: "user", content: "hi", ts: 5 }] });
    await call("Bearer a", "PATCH", "/api/ai/conversations/c1", { title: "Renamed", autoTitled: false });
    const all = await call("Bearer a", "GET", "/api/ai/conversations?sinceSeq=0");
    assert.deepEqual(all.json.items.map((c: any) => [c.id, c.title, c.autoTitled, c.seq]), [["c1", "Renamed", false, 3]]);
    assert.deepEqual((await call("Bearer a", "GET", "/api/ai/conversations?sinceSeq=3")).json.items, []);
    assert.deepEqual((await call("Bearer b", "GET", "/api/ai/conversations?sinceSeq=0")).json.items, []);

    const msgs = await call("Bearer a", "GET", "/api/ai/conversations/c1/messages?sinceSeq=0");
    assert.deepEqual(msgs.json.items, [{ id: "m1", role: "user", content: "hi", ts: 5, seq: 2 }]);

    await call("Bearer a", "DELETE", "/api/ai/conversations/c1");
    const after = await call("Bearer a", "GET", "/api/ai/conversations?sinceSeq=3");
    assert.deepEqual(after.json.items.map((c: any) => [c.id, c.isDeleted]), [["c1", true]]);
  });

  it("writes Pascal-cased records and bare lists when told, and refuses a missing token", async () => {
    store.configure({ casing: "pascal", wrap: "array", seed: { user: "user-a", conversations: [{ id: "c9", title: "Seeded" }] } });
    const list = await call("Bearer a", "GET", "/api/ai/conversations");
    assert.equal(list.json[0].Id, "c9");
    assert.equal(list.json[0].Title, "Seeded");
    assert.equal((await call("Bearer nobody", "GET", "/api/ai/conversations")).status, 401);
  });
});
