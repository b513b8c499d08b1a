import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, beforeEach, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

import { StandInClient } from "../client.ts";
import { runBrowser } from "../src/browser.ts";
import { webHost } from "../src/hosts.ts";

const WEB = webHost();
const SCOPE = "openid profile email roles customer_info offline_access";

let standIn: StandInClient;
let stateDir: string;
let callback: Server;
let callbackPort: number;
let callbackTargets: string[];

before(async () => {
  stateDir = mkdtempSync(join(tmpdir(), "tvk-standin-signin-"));
  standIn = await StandInClient.start(stateDir);
  // Stands in for the host's loopback listener, on a free port.
  callback = createServer((req, res) => {
    callbackTargets.push(req.url ?? "");
    res.writeHead(req.url?.startsWith("/callback") ? 200 : 404, { "content-type": "text/html; charset=utf-8" });
    res.end("<p>Login successful</p>");
  });
  await new Promise<void>((resolve) => callback.listen(0, "127.0.0.1", resolve));
  callbackPort = (callback.address() as AddressInfo).port;
});
after(async () => {
  await standIn.stop();
  await new Promise((resolve) => callback.close(resolve));
  rmSync(stateDir, { recursive: true, force: true });
});
beforeEach(async () => {
  callbackTargets = [];
  await standIn.reset();
  await standIn.resetSignIn();
});

const base64url = (bytes: Buffer) => bytes.toString("base64url");

/** What the page makes for one attempt. */
function attempt() {
  const verifier = base64url(randomBytes(32));
  return {
    verifier,
    challenge: base64url(createHash("sha256").update(verifier, "utf8").digest()),
    state: randomBytes(32).toString("hex"),
    nonce: randomBytes(32).toString("hex"),
    redirectUri: `http://127.0.0.1:${callbackPort}/callback`,
  };
}

type Attempt = ReturnType<typeof attempt>;

function authBase(): string {
  return `https://${WEB}:${standIn.port}/`;
}

function authorizeUrl(a: Attempt, change: Record<string, string | null> = {}): string {
  const params: Record<string, string | null> = {
    client_id: "tvk-desktop",
    redirect_uri: a.redirectUri,
    response_type: "code",
    scope: SCOPE,
    state: a.state,
    nonce: a.nonce,
    code_challenge: a.challenge,
    code_challenge_method: "S256",
    ...change,
  };
  const query = new URLSearchParams(Object.entries(params).filter((e): e is [string, string] => e[1] !== null));
  return `${authBase()}connect/authorize?${query}`;
}

function browse(url: string, action: "login" | "deny" = "login") {
  return runBrowser(url, { ca: standIn.ca, port: standIn.port, action });
}

async function post(path: string, form: Record<string, string>) {
  const answer = await standIn.fetch(WEB, path, {
    method: "POST",
    headers: { "content-type": "application/x-www-form-urlencoded", accept: "application/json" },
    body: new URLSearchParams(form).toString(),
  });
  return { status: answer.status, json: JSON.parse(answer.body.toString("utf8")) as Record<string, unknown> };
}

function exchange(a: Attempt, code: string, change: Record<string, string> = {}) {
  return post("/connect/token", {
    grant_type: "authorization_code",
    code,
    redirect_uri: a.redirectUri,
    client_id: "tvk-desktop",
    code_verifier: a.verifier,
    ...change,
  });
}

function refresh(refreshToken: string) {
  return post("/connect/token", { grant_type: "refresh_token", refresh_token: refreshToken, client_id: "tvk-desktop" });
}

async function me(token?: string) {
  const answer = await standIn.fetch(WEB, "/api/me", { headers: token === undefined ? {} : { authorization: `Bearer ${token}`, accept: "application/json" } });
  return { status: answer.status, json: JSON.parse(answer.body.toString("utf8")) as Record<string, unknown> };
}

function claims(idToken: unknown): Record<string, unknown> {
  const parts = String(idToken).split(".");
  assert.equal(parts.length, 3);
  return JSON.parse(Buffer.from(parts[1], "base64url").toString("utf8")) as Record<string, unknown>;
}

/** A whole browser sign-in; returns the callback query and the token reply. */
async function signIn(a = attempt()) {
  const result = await browse(authorizeUrl(a));
  const query = new URL(result.callbackUrl).searchParams;
  const code = query.get("code");
  assert.ok(code, `callback without code: ${result.callbackUrl}`);
  const tokens = await exchange(a, code);
  assert.equal(tokens.status, 200, JSON.stringify(tokens.json));
  return { a, query, tokens: tokens.json };
}

describe("browser sign-in with PKCE", () => {
  it("lands on the loopback callback with code, state and issuer, and the code buys the tokens", async () => {
    const a = attempt();
    const result = await browse(authorizeUrl(a));
    assert.equal(result.status, 200);
    assert.equal(callbackTargets.length, 1);
    assert.equal(`http://127.0.0.1:${callbackPort}${callbackTargets[0]}`, result.callbackUrl);
    const query = new URL(result.callbackUrl).searchParams;
    assert.equal(new URL(result.callbackUrl).pathname, "/callback");
    assert.equal(query.get("state"), a.state);
    assert.equal(query.get("iss"), `https://${WEB}:${standIn.port}`);

    const tokens = await exchange(a, query.get("code")!);
    assert.equal(tokens.status, 200);
    assert.equal(tokens.json.token_type, "Bearer");
    assert.equal(tokens.json.expires_in, 3600);
    assert.equal(tokens.json.scope, SCOPE);
    for (const key of ["access_token", "refresh_token", "id_token"]) assert.equal(typeof tokens.json[key], "string", key);

    const c = claims(tokens.json.id_token);
    const user = (await standIn.signIn()).user;
    assert.equal(c.iss, `https://${WEB}:${standIn.port}`);
    assert.equal(c.aud, "tvk-desktop");
    assert.equal(c.nonce, a.nonce);
    assert.deepEqual(
      { sub: c.sub, email: c.email, name: c.name, preferred_username: c.preferred_username, roles: c.roles },
      { sub: user.sub, email: user.email, name: user.name, preferred_username: user.preferredUsername, roles: user.roles },
    );
    assert.ok((c.exp as number) > Date.now() / 1000);
  });

  it("records the authorization request as the page sent it: S256, 43-character challenge, 64-hex state and nonce, exact scope", async () => {
    const a = attempt();
    const url = authorizeUrl(a);
    await browse(url);
    const recorded = (await standIn.requests()).find((r) => r.path.startsWith("/connect/authorize?"));
    assert.ok(recorded);
    assert.equal(recorded.host, `${WEB}:${standIn.port}`);
    assert.equal(recorded.sni, WEB);
    assert.equal(recorded.path, url.slice(authBase().length - 1));
    assert.ok(recorded.path.includes(`scope=${SCOPE.replaceAll(" ", "+")}&`));
    const q = new URL(recorded.path, "https://x").searchParams;
    assert.deepEqual([...q.keys()], ["client_id", "redirect_uri", "response_type", "scope", "state", "nonce", "code_challenge", "code_challenge_method"]);
    assert.equal(q.get("code_challenge_method"), "S256");
    assert.match(q.get("code_challenge")!, /^[A-Za-z0-9_-]{43}$/);
    assert.match(q.get("state")!, /^[0-9a-f]{64}$/);
    assert.match(q.get("nonce")!, /^[0-9a-f]{64}$/);
    assert.equal(q.get("scope"), SCOPE);
    assert.equal(recorded.status, 303);
  });

  it("sends the user's refusal back to the callback as access_denied with the state", async () => {
    const a = attempt();
    const result = await browse(authorizeUrl(a), "deny");
    const query = new URL(result.callbackUrl).searchParams;
    assert.equal(query.get("error"), "access_denied");
    assert.equal(query.get("state"), a.state);
    assert.equal(query.get("code"), null);
  });

  const refusedRequests: [string, Record<string, string | null>, RegExp][] = [
    ["without a code challenge", { code_challenge: null, code_challenge_method: null }, /error=invalid_request/],
    ["with the plain method", { code_challenge_method: "plain" }, /error=invalid_request/],
    ["with an unknown scope only", { scope: "admin" }, /error=invalid_request/],
    ["for another callback path", { redirect_uri: `http://127.0.0.1:${0}/elsewhere` }, /stopped at .* status 400: .*redirect_uri did not match/],
    ["for another client", { client_id: "someone-else" }, /stopped at .* status 400: .*invalid_client/],
  ];
  for (const [name, change, expected] of refusedRequests) {
    it(`refuses an authorization request ${name}`, async () => {
      const a = attempt();
      if (change.redirect_uri) change.redirect_uri = `http://127.0.0.1:${callbackPort}/elsewhere`;
      const outcome = await browse(authorizeUrl(a, change)).then(
        (r) => r.callbackUrl,
        (err: Error) => err.message,
      );
      assert.match(outcome, expected);
      assert.doesNotMatch(outcome, /[?&]code=/);
    });
  }
});

describe("sign-in page", () => {
  // The scripted browser types what the page shows unless told otherwise.
  it("shows the demo account and signs in only with its e-mail or user name and password", async () => {
    const cases: [string, { username?: string; password?: string }, RegExp][] = [
      ["as shown on the page", {}, /\/callback\?code=/],
      ["by user name in capitals", { username: "TEST.USER" }, /\/callback\?code=/],
      ["with a wrong password", { password: "vanto-dem0" }, /status 401: .*Wrong e-mail or password/],
      ["as someone else", { username: "someone@quorlan.example" }, /status 401: .*Wrong e-mail or password/],
      ["with nothing typed", { username: "", password: "" }, /status 401/],
    ];
    for (const [name, typed, expected] of cases) {
      const outcome = await runBrowser(authorizeUrl(attempt()), { ca: standIn.ca, port: standIn.port, ...typed }).then(
        (r) => r.callbackUrl,
        (err: Error) => err.message,
      );
      assert.match(outcome, expected, name);
    }
  });

  it("takes a changed password", async () => {
    await standIn.configureSignIn({ password: "another one" });
    const refused = await runBrowser(authorizeUrl(attempt()), { ca: standIn.ca, port: standIn.port, password: "vanto-demo" }).catch((err: Error) => err.message);
    assert.match(String(refused), /status 401/);
    const result = await runBrowser(authorizeUrl(attempt()), { ca: standIn.ca, port: standIn.port });
    assert.equal(result.status, 200);
  });
});

describe("token endpoint", () => {
  it("refuses a code with the wrong verifier or another redirect address, and a used code", async () => {
    const a = attempt();
    const code = new URL((await browse(authorizeUrl(a))).callbackUrl).searchParams.get("code")!;
    const cases: [string, Record<string, string>][] = [
      ["wrong verifier", { code_verifier: base64url(randomBytes(32)) }],
      ["other redirect", { redirect_uri: "http://127.0.0.1:19847/callback" }],
    ];
    for (const [name, change] of cases) {
      const answer = await exchange(a, code, change);
      assert.equal(answer.status, 400, name);
      assert.equal(answer.json.error, "invalid_grant", name);
    }
    assert.equal((await exchange(a, code)).status, 200);
    const again = await exchange(a, code);
    assert.equal(again.status, 400);
    assert.equal(again.json.error, "invalid_grant");
  });

  it("gives 150 s access tokens when told, and rotates refresh tokens: two renewals, then the old one is refused", async () => {
    await standIn.configureSignIn({ accessTokenTtl: 150 });
    const { tokens } = await signIn();
    assert.equal(tokens.expires_in, 150);
    const first = String(tokens.refresh_token);

    const renewed1 = await refresh(first);
    assert.equal(renewed1.status, 200);
    assert.equal(renewed1.json.expires_in, 150);
    const second = String(renewed1.json.refresh_token);
    assert.notEqual(second, first);
    assert.notEqual(renewed1.json.access_token, tokens.access_token);
    assert.equal(typeof renewed1.json.id_token, "string");

    const renewed2 = await refresh(second);
    assert.equal(renewed2.status, 200);
    assert.notEqual(renewed2.json.refresh_token, second);
    assert.equal((await me(String(renewed2.json.access_token))).status, 200);

    for (const used of [first, second]) {
      const refused = await refresh(used);
      assert.equal(refused.status, 400);
      assert.equal(refused.json.error, "invalid_grant");
    }
  });
});

describe("account paths", () => {
  it('answers "api/me" only with a valid access token', async () => {
    const { tokens } = await signIn();
    const user = (await standIn.signIn()).user;
    const ok = await me(String(tokens.access_token));
    assert.equal(ok.status, 200);
    assert.equal(ok.json.id, user.sub);
    assert.equal(ok.json.email, user.email);
    assert.equal(ok.json.name, user.name);
    assert.equal((ok.json.credits as Record<string, unknown>).balance, 25);

    for (const [name, token] of [["no token", undefined], ["unknown token", "not-a-token"], ["ID token", String(tokens.id_token)]] as const) {
      const refused = await me(token);
      assert.equal(refused.status, 401, name);
      assert.equal(refused.json.error, "invalid_token", name);
    }
  });

  it("refuses an access token after its lifetime", async () => {
    await standIn.configureSignIn({ accessTokenTtl: 1 });
    const { tokens } = await signIn();
    assert.equal((await me(String(tokens.access_token))).status, 200);
    await new Promise((r) => setTimeout(r, 1100));
    assert.equal((await me(String(tokens.access_token))).status, 401);
  });

  it("serves the configured user and profile record", async () => {
    await standIn.configureSignIn({
      user: { sub: "user-2", email: "second@quorlan.example", name: "Second User" },
      profile: { credits: { balance: 0.5, lowBalanceLevel: "critical" }, preferredCulture: "nb-NO" },
    });
    const { tokens } = await signIn();
    assert.equal(claims(tokens.id_token).sub, "user-2");
    assert.equal(claims(tokens.id_token).email, "second@quorlan.example");
    const { json } = await me(String(tokens.access_token));
    assert.deepEqual(json, {
      id: "user-2",
      email: "second@quorlan.example",
      name: "Second User",
      hasActiveVantoKey: false,
      customerType: null,
      credits: { balance: 0.5, lowBalanceLevel: "critical" },
      preferredCulture: "nb-NO",
    });
  });

  it("a reset forgets the preferences the app pushed and keeps the configured profile", async () => {
    await standIn.configureSignIn({ profile: { preferredCulture: "nb-NO" } });
    const { tokens } = await signIn();
    const token = String(tokens.access_token);
    const put = (path: string, body: unknown) =>
      standIn.fetch(WEB, path, {
        method: "PUT",
        headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
        body: JSON.stringify(body),
      });
    await put("/api/me/culture", { culture: "en-US" });
    await put("/api/me/theme", { theme: "light" });
    const pushed = (await me(token)).json;
    assert.equal(pushed.preferredCulture, "en-US");
    assert.equal(pushed.preferredTheme, "light");
    await standIn.reset();
    const after = (await me(token)).json;
    assert.equal(after.preferredCulture, "nb-NO");
    assert.equal(after.preferredTheme, undefined);
  });

  it("refuses unusable sign-in settings with the reason", async () => {
    const cases: [Record<string, unknown>, RegExp][] = [
      [{ accessTokenTtl: 0 }, /accessTokenTtl/],
      [{ issuer: "http://quorlan.example" }, /issuer/],
      [{ user: { email: "" } }, /user\.email/],
      [{ profile: [] }, /profile/],
    ];
    for (const [patch, reason] of cases) await assert.rejects(standIn.configureSignIn(patch), reason);
  });

  it("gives the product key: empty until issued, then the same key", async () => {
    const { tokens } = await signIn();
    const key = async (query: string, token: string | undefined = String(tokens.access_token)) => {
      const answer = await standIn.fetch(WEB, `/api/account/vanto-key${query}`, { headers: token ? { authorization: `Bearer ${token}` } : {} });
      return { status: answer.status, json: JSON.parse(answer.body.toString()) as Record<string, unknown> };
    };
    assert.deepEqual(await key("?app=tvk"), { status: 200, json: { vantoKey: "" } });
    const issued = await key("?app=tvk&issue=true");
    assert.match(String(issued.json.vantoKey), /^tvk_[A-Za-z0-9_-]{32}$/);
    assert.deepEqual(await key("?app=tvk&issue=true"), issued);
    assert.deepEqual(await key("?app=tvk"), issued);
    assert.equal((await key("?app=tvk", "")).status, 401);
    assert.equal((await key("?app=other")).status, 400);
    assert.equal((await me(String(tokens.access_token))).json.hasActiveVantoKey, true);
  });

  it("stores the customer type the get-started page sends", async () => {
    const { tokens } = await signIn();
    const put = (body: string) =>
      standIn.fetch(WEB, "/api/me/customer-type", {
        method: "PUT",
        headers: { authorization: `Bearer ${tokens.access_token}`, "content-type": "application/json" },
        body,
      });
    assert.equal((await put('{"customer_type":"wire"}')).status, 400);
    assert.equal((await put('{"customer_type":"api"}')).status, 200);
    assert.equal((await me(String(tokens.access_token))).json.customerType, "api");
  });

  it("redeems a hand-off code once for a token reply like the token endpoint's", async () => {
    await standIn.configureSignIn({ accessTokenTtl: 150 });
    const code = await standIn.mintHandoffCode();
    const redeem = async (body: string) => {
      const answer = await standIn.fetch(WEB, "/api/desktop/token-exchange", {
        method: "POST",
        headers: { "content-type": "application/json", accept: "application/json" },
        body,
      });
      return { status: answer.status, json: JSON.parse(answer.body.toString()) as Record<string, unknown> };
    };
    const first = await redeem(JSON.stringify({ code }));
    assert.equal(first.status, 200, JSON.stringify(first.json));
    assert.equal(first.json.expires_in, 150);
    assert.equal(claims(first.json.id_token).sub, (await standIn.signIn()).user.sub);
    assert.equal(claims(first.json.id_token).aud, "tvk-desktop");
    assert.equal((await me(String(first.json.access_token))).status, 200);
    assert.equal((await refresh(String(first.json.refresh_token))).status, 200);

    const refusals: [string, string, number, string][] = [
      ["used code", JSON.stringify({ code }), 400, "invalid_grant"],
      ["unknown code", JSON.stringify({ code: "nope" }), 400, "invalid_grant"],
      ["no code", "{}", 400, "invalid_request"],
      ["not JSON", "code=x", 400, "invalid_request"],
    ];
    for (const [name, body, status, error] of refusals) {
      const answer = await redeem(body);
      assert.equal(answer.status, status, name);
      assert.equal(answer.json.error, error, name);
    }
  });

  it("lets a scripted answer take precedence over a built-in path", async () => {
    await standIn.script({ path: "/api/me", host: WEB, status: 503, body: "{}", times: 1 });
    assert.equal((await me("anything")).status, 503);
    assert.equal((await me("anything")).status, 401);
  });

  it("leaves the other hosts' paths unscripted", async () => {
    const answer = await standIn.fetch(`api.${WEB}`, "/connect/token", { method: "POST" });
    assert.equal(answer.status, 404);
    assert.equal(JSON.parse(answer.body.toString()).error, "not scripted");
  });
});

describe("issuer", () => {
  const issuers: [string, string][] = [
    ["without a port, for an account-site setting without one", `https://${WEB}`],
    ["on another host, for the issuer refusal", `https://www.${WEB}`],
  ];
  for (const [name, issuer] of issuers) {
    it(`can be set ${name}`, async () => {
      await standIn.configureSignIn({ issuer });
      const discovery = await standIn.fetch(WEB, "/.well-known/openid-configuration");
      assert.equal(JSON.parse(discovery.body.toString()).issuer, issuer);
      const { query, tokens } = await signIn();
      assert.equal(query.get("iss"), issuer);
      assert.equal(claims(tokens.id_token).iss, issuer);
    });
  }
});

describe("issuer at start", () => {
  it("comes from --issuer, survives a sign-in reset, and an unusable one stops the start", async () => {
    const other = await StandInClient.start(stateDir, 0, `https://${WEB}`);
    try {
      assert.equal((await other.signIn()).issuer, `https://${WEB}`);
      await other.configureSignIn({ issuer: `https://www.${WEB}` });
      assert.equal((await other.resetSignIn()).issuer, `https://${WEB}`);
    } finally {
      await other.stop();
    }
    await assert.rejects(StandInClient.start(stateDir, 0, `http://${WEB}`), /exited with 1/);
  });
});

describe("browser command line", () => {
  it("delivers the callback and prints it; a refused sign-in exits 1 with the reason", async () => {
    const run = promisify(execFile);
    const here = fileURLToPath(new URL("..", import.meta.url));
    const a = attempt();
    const cli = (url: string) =>
      run(process.execPath, ["--import", "tsx", "src/browser.ts", url, "--ca", standIn.ca, "--port", String(standIn.port)], { cwd: here });
    const { stdout } = await cli(authorizeUrl(a));
    const printed = JSON.parse(stdout) as { callback: string; status: number };
    assert.equal(printed.status, 200);
    assert.equal(new URL(printed.callback).searchParams.get("state"), a.state);
    assert.equal(callbackTargets.length, 1);

    await assert.rejects(cli(authorizeUrl(a, { client_id: "someone-else" })), (err: { code: number; stderr: string }) => {
      assert.equal(err.code, 1);
      assert.match(err.stderr, /^browser: sign-in stopped at GET https:\/\/.* status 400/);
      return true;
    });
  });
});
