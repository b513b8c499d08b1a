import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, beforeEach, describe, it } from "node:test";

import { StandInClient } from "../client.ts";
import { allowListedHosts } from "../src/hosts.ts";

let standIn: StandInClient;
let stateDir: string;

before(async () => {
  stateDir = mkdtempSync(join(tmpdir(), "tvk-standin-test-"));
  standIn = await StandInClient.start(stateDir);
});
after(async () => {
  await standIn.stop();
  rmSync(stateDir, { recursive: true, force: true });
});
beforeEach(() => standIn.reset());

const latin1 = (utf8: string) => Buffer.from(utf8, "utf8").toString("latin1");

describe("certificates", () => {
  it("covers the seven allow-listed hosts and the loopback names, signed by the state folder's CA", async () => {
    const hosts = allowListedHosts();
    assert.equal(hosts.length, 7);
    for (const host of [...hosts, "localhost", "127.0.0.1"]) {
      const answer = await standIn.fetch(host, "/probe");
      assert.equal(answer.status, 404, host);
    }
    const seen = await standIn.requests();
    assert.deepEqual(seen.map((r) => r.host.replace(/:\d+$/, "")), [...hosts, "localhost", "127.0.0.1"]);
  });

  it("is refused for a name it does not carry", async () => {
    await assert.rejects(standIn.fetch("other.example", "/"), /altnames|does not match/i);
  });
});

describe("recording", () => {
  it("keeps method, host, name, target, every header line in order and the body bytes", async () => {
    const body = Buffer.from([0x00, 0xff, 0x41, 0xc3, 0xa9]);
    await standIn.fetch("api.openai.com", "/v1/chat/completions?x=1", {
      method: "POST",
      headers: { "X-Repeat": ["one", "two"] as unknown as string, "Content-Type": "application/octet-stream" },
      body,
    });
    const [r] = await standIn.requests();
    assert.equal(r.method, "POST");
    assert.equal(r.host, `api.openai.com:${standIn.port}`);
    assert.equal(r.sni, "api.openai.com");
    assert.equal(r.path, "/v1/chat/completions?x=1");
    assert.deepEqual(r.headers.filter(([n]) => n === "X-Repeat"), [["X-Repeat", "one"], ["X-Repeat", "two"]]);
    assert.deepEqual(Buffer.from(r.bodyBase64, "base64"), body);
    assert.equal(r.scriptId, null);
  });

  it("answers an unscripted path with 404 JSON", async () => {
    const answer = await standIn.fetch("api.quorlan.example", "/api/me");
    assert.equal(answer.status, 404);
    assert.deepEqual(JSON.parse(answer.body.toString()), { error: "not scripted", method: "GET", path: "/api/me" });
  });

  it("reads requests after a sequence number, and reset forgets them", async () => {
    await standIn.fetch("api.mistral.ai", "/a");
    await standIn.fetch("api.mistral.ai", "/b");
    const all = await standIn.requests();
    assert.deepEqual((await standIn.requests(all[0].seq)).map((r) => r.path), ["/b"]);
    await standIn.reset();
    assert.deepEqual(await standIn.requests(), []);
  });
});

describe("scripted answers", () => {
  it("sends status and header lines byte for byte: repeats, non-ASCII bytes, TAB, DEL", async () => {
    await standIn.script({
      path: "/h",
      status: 201,
      headers: [
        ["Set-Cookie", "a=1"],
        ["Set-Cookie", "b=2"],
        ["X-Text", "café"],
        ["X-Tab", "a\tb"],
        ["X-Raw", { base64: Buffer.from([0x61, 0x7f, 0x80, 0xff]).toString("base64") }],
      ],
      body: "made",
    });
    const answer = await standIn.fetch("api.anthropic.com", "/h");
    assert.equal(answer.status, 201);
    assert.equal(answer.body.toString(), "made");
    const lines = answer.rawHeaders.filter(([n]) => n.startsWith("Set-Cookie") || n.startsWith("X-"));
    assert.deepEqual(lines, [
      ["Set-Cookie", "a=1"],
      ["Set-Cookie", "b=2"],
      ["X-Text", latin1("café")],
      ["X-Tab", "a\tb"],
      ["X-Raw", "a\x7f\x80\xff"],
    ]);
  });

  it("sends a body given as base64 unchanged", async () => {
    const bytes = Buffer.from([0, 1, 2, 0xfe, 0xff]);
    await standIn.script({ path: "/bin", body: { base64: bytes.toString("base64") } });
    assert.deepEqual((await standIn.fetch("api.openai.com", "/bin")).body, bytes);
  });

  it("uses scripts in the order added, each for its count, and matches method and host", async () => {
    await standIn.script(
      { path: "/seq", times: 1, status: 500 },
      { path: "/seq", method: "post", host: "api.openai.com", status: 202 },
      { path: "/seq", status: 200 },
    );
    const statuses = [];
    statuses.push((await standIn.fetch("api.openai.com", "/seq?q=1", { method: "POST" })).status);
    statuses.push((await standIn.fetch("api.openai.com", "/seq", { method: "POST" })).status);
    statuses.push((await standIn.fetch("api.mistral.ai", "/seq", { method: "POST" })).status);
    statuses.push((await standIn.fetch("api.openai.com", "/seq")).status);
    assert.deepEqual(statuses, [500, 202, 200, 200]);
    assert.deepEqual((await standIn.requests()).map((r) => r.scriptId !== null), [true, true, true, true]);
  });

  it("streams pieces after their delays at any byte split, a data line or a character cut in two", async () => {
    const euro = Buffer.from("€", "utf8");
    const pieces = [
      Buffer.from('data: {"c":"'),
      Buffer.concat([euro.subarray(0, 1)]),
      Buffer.concat([euro.subarray(1), Buffer.from('"}\n\ndata: [DO')]),
      Buffer.from("NE]\n\n"),
    ];
    await standIn.script({
      path: "/v1/chat/completions",
      headers: [["Content-Type", "text/event-stream"]],
      pieces: pieces.map((p) => ({ base64: p.toString("base64"), delayMs: 80 })),
    });
    const started = Date.now();
    const answer = await standIn.fetch("api.openai.com", "/v1/chat/completions", { method: "POST", body: "{}" });
    assert.ok(Date.now() - started >= 4 * 80 - 10, "delays were kept");
    assert.equal(answer.error, undefined);
    assert.deepEqual(answer.pieces, pieces);
    assert.equal(answer.body.toString("utf8"), 'data: {"c":"€"}\n\ndata: [DONE]\n\n');
  });

  it("drops the connection mid-body", async () => {
    await standIn.script(
      { path: "/drop-body", body: "0123456789", dropAfterBytes: 4 },
      { path: "/drop-stream", pieces: [{ text: "data: a\n" }], drop: true },
    );
    const cut = await standIn.fetch("api.openai.com", "/drop-body");
    assert.ok(cut.error, "the client sees a broken body");
    assert.equal(cut.body.toString(), "0123");
    const stream = await standIn.fetch("api.openai.com", "/drop-stream");
    assert.ok(stream.error, "the client sees a broken stream");
    assert.equal(stream.body.toString(), "data: a\n");
  });

  it("stays silent when told to, after recording the request", async () => {
    await standIn.script({ path: "/silent", silence: true });
    await assert.rejects(standIn.fetch("api.openai.com", "/silent", { timeoutMs: 300 }), /timed out/);
    assert.deepEqual((await standIn.requests()).map((r) => r.path), ["/silent"]);
  });

  it("refuses a script it cannot follow, with the reason", async () => {
    await assert.rejects(standIn.script({ path: "no-slash" }), /path must be a text starting with \//);
    await assert.rejects(standIn.script({ path: "/x", body: "a", pieces: [] }), /body or pieces/);
  });
});
