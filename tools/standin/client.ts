// For tests: start the stand-in as a child process, script its answers,
// read what it received, and stop it.
import { spawn, type ChildProcess } from "node:child_process";
import { readFileSync } from "node:fs";
import { request as httpsRequest } from "node:https";
import { fileURLToPath } from "node:url";

import type { SignInView } from "./src/account.ts";
import type { BillingSettingsView } from "./src/billing.ts";
import type { RecordedRequest } from "./src/recording.ts";
import type { Script } from "./src/scripting.ts";

export type { SignInSettings, SignInView } from "./src/account.ts";
export type { BillingSettingsView } from "./src/billing.ts";
export type { RecordedRequest } from "./src/recording.ts";
export type { Script, Piece, ByteSource } from "./src/scripting.ts";

const here = fileURLToPath(new URL(".", import.meta.url));

export interface HttpsAnswer {
  status: number;
  /** Header lines as received; values are the bytes as Latin-1 text. */
  rawHeaders: [string, string][];
  body: Buffer;
  /** Body bytes in the pieces the client read them in. */
  pieces: Buffer[];
  /** Set when the body ended in an error (a dropped connection). */
  error?: string;
}

export class StandInClient {
  private constructor(
    private readonly child: ChildProcess,
    readonly port: number,
    readonly ca: string,
    readonly control: string,
  ) {}

  /** Starts the stand-in; `stateDir` keeps the CA and certificate between runs. */
  static async start(stateDir: string, port = 0, issuer?: string): Promise<StandInClient> {
    const child = spawn(
      process.execPath,
      ["--import", "tsx", "src/main.ts", "--state", stateDir, "--port", String(port), ...(issuer ? ["--issuer", issuer] : [])],
      { cwd: here, stdio: ["ignore", "pipe", "inherit"] },
    );
    const line = await new Promise<string>((resolve, reject) => {
      let text = "";
      child.stdout!.on("data", (part: Buffer) => {
        text += part.toString("utf8");
        const end = text.indexOf("\n");
        if (end >= 0) resolve(text.slice(0, end));
      });
      child.once("exit", (code) => reject(new Error(`stand-in exited with ${code} before it was ready`)));
    });
    const ready = JSON.parse(line) as { port: number; ca: string; control: string };
    return new StandInClient(child, ready.port, ready.ca, ready.control);
  }

  async script(...scripts: Script[]): Promise<number[]> {
    const answer = await this.call("POST", "/scripts", scripts);
    return (answer as { ids: number[] }).ids;
  }

  requests(sinceSeq = 0): Promise<RecordedRequest[]> {
    return this.call("GET", `/requests?since=${sinceSeq}`) as Promise<RecordedRequest[]>;
  }

  /** Polls until at least `count` requests are recorded. */
  async waitForRequests(count: number, timeoutMs = 5000): Promise<RecordedRequest[]> {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const list = await this.requests();
      if (list.length >= count || Date.now() > end) return list;
      await new Promise((r) => setTimeout(r, 20));
    }
  }

  async reset(): Promise<void> {
    await this.call("POST", "/reset");
  }

  /** The account site's sign-in settings (issuer, token lifetime, test user, profile, product key). */
  signIn(): Promise<SignInView> {
    return this.call("GET", "/signin") as Promise<SignInView>;
  }

  /** Changes some sign-in settings; `user` is merged, `profile` replaced. */
  configureSignIn(patch: Record<string, unknown>): Promise<SignInView> {
    return this.call("POST", "/signin", patch) as Promise<SignInView>;
  }

  /** A one-time code for "api/desktop/token-exchange" that signs in the current test user. */
  async mintHandoffCode(): Promise<string> {
    return ((await this.call("POST", "/signin/handoff")) as { code: string }).code;
  }

  /** Default sign-in settings; every token, session and hand-off code forgotten. */
  resetSignIn(): Promise<SignInView> {
    return this.call("POST", "/signin/reset") as Promise<SignInView>;
  }

  /** Replaces some of the billing paths' answers. */
  async configureBilling(patch: Partial<BillingSettingsView>): Promise<BillingSettingsView> {
    return this.call("POST", "/billing", patch) as Promise<BillingSettingsView>;
  }

  async stop(): Promise<void> {
    if (this.child.exitCode !== null) return;
    const exited = new Promise((resolve) => this.child.once("exit", resolve));
    this.child.kill("SIGTERM");
    await exited;
  }

  /** One HTTPS request to the stand-in as `host`, trusting only its CA. */
  fetch(
    host: string,
    path: string,
    options: { method?: string; headers?: Record<string, string>; body?: string | Buffer; timeoutMs?: number } = {},
  ): Promise<HttpsAnswer> {
    const ca = readFileSync(this.ca);
    return new Promise((resolve, reject) => {
      const req = httpsRequest(
        {
          host: "127.0.0.1",
          port: this.port,
          servername: host,
          path,
          method: options.method ?? "GET",
          headers: { host: `${host}:${this.port}`, ...options.headers },
          ca,
          agent: false,
          // Scripted headers may hold bytes (DEL, controls) a strict parser refuses.
          insecureHTTPParser: true,
          timeout: options.timeoutMs,
        },
        (res) => {
          const pieces: Buffer[] = [];
          const rawHeaders: [string, string][] = [];
          for (let i = 0; i + 1 < res.rawHeaders.length; i += 2) rawHeaders.push([res.rawHeaders[i], res.rawHeaders[i + 1]]);
          const done = (error?: string) =>
            resolve({ status: res.statusCode ?? 0, rawHeaders, body: Buffer.concat(pieces), pieces, error });
          res.on("data", (piece: Buffer) => pieces.push(piece));
          res.on("end", () => done());
          res.on("error", (err) => done(err.message));
          res.on("aborted", () => done("aborted"));
        },
      );
      req.on("timeout", () => req.destroy(new Error("timed out")));
      req.on("error", reject);
      req.end(options.body);
    });
  }

  private async call(method: string, path: string, body?: unknown): Promise<unknown> {
    const res = await fetch(this.control + path, {
      method,
      headers: body === undefined ? {} : { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const value = (await res.json()) as unknown;
    if (!res.ok) throw new Error(`stand-in control ${method} ${path}: ${JSON.stringify(value)}`);
    return value;
  }
}
