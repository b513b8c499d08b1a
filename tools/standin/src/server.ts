// The stand-in's core: the HTTPS listener that records each request and
// answers it from the script book or with the default answer, and the plain
// HTTP control listener through which tests script and read it. Later
// services (account site, sign-in provider, gateway) plug in as handlers.
import { createServer as createHttpServer, type IncomingMessage, type Server as HttpServer, type ServerResponse } from "node:http";
import { createServer as createHttpsServer, type Server as HttpsServer } from "node:https";
import { readFile } from "node:fs/promises";
import type { AddressInfo } from "node:net";

import { AccountSite } from "./account.ts";
import { AccountSettingsService } from "./accountSettings.ts";
import { BillingService } from "./billing.ts";
import { CatalogueService } from "./catalogue.ts";
import { ConversationStore } from "./conversations.ts";
import { ChatStandIn } from "./gateway.ts";
import { StreamingGatewayStandIn } from "./streamingGateway.ts";
import { writeAnswer } from "./answer.ts";
import { ensureCertificates } from "./certificates.ts";
import { handleControl } from "./control.ts";
import { allowListedHosts, apiHost, webHost } from "./hosts.ts";
import { Recorder } from "./recording.ts";
import { ScriptBook } from "./scripting.ts";

export interface StandInOptions {
  stateDir: string;
  /** 0 or absent: a free port. */
  port?: number;
  controlPort?: number;
  hosts?: string[];
  /** The account site's issuer; absent: "https://<web host>" with the port unless it is 443. */
  issuer?: string;
}

export interface StandIn {
  port: number;
  ca: string;
  control: string;
  hosts: string[];
  recorder: Recorder;
  scripts: ScriptBook;
  account: AccountSite;
  close(): Promise<void>;
}

function readBody(req: IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const parts: Buffer[] = [];
    req.on("data", (part: Buffer) => parts.push(part));
    req.on("end", () => resolve(Buffer.concat(parts)));
    req.on("error", reject);
  });
}

function listen(server: HttpServer | HttpsServer, port: number): Promise<number> {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve((server.address() as AddressInfo).port));
  });
}

function close(server: HttpServer | HttpsServer): Promise<void> {
  server.closeAllConnections();
  return new Promise((resolve) => server.close(() => resolve()));
}

const pathOf = (target: string) => target.split("?")[0];
const isWebHost = (hostHeader: string) => hostHeader.replace(/:\d+$/, "").toLowerCase() === webHost();

function defaultAnswer(req: IncomingMessage, res: ServerResponse): void {
  const body = JSON.stringify({ error: "not scripted", method: req.method, path: req.url });
  res.writeHead(404, { "content-type": "application/json", "content-length": Buffer.byteLength(body) });
  res.end(body);
}

export async function startStandIn(options: StandInOptions): Promise<StandIn> {
  const hosts = options.hosts ?? allowListedHosts();
  const files = await ensureCertificates(options.stateDir, hosts);
  const recorder = new Recorder();
  const scripts = new ScriptBook();
  let account: AccountSite | null = null;
  const catalogue = new CatalogueService(
    webHost(),
    apiHost(),
    (h) => account?.subjectFor(h) ?? Promise.resolve(null),
    (subject) => account?.customerTypeOf(subject) ?? null,
  );
  const chat = new ChatStandIn(apiHost());
  const billing = new BillingService(
    webHost(),
    (h) => account?.subjectFor(h) ?? Promise.resolve(null),
    (subject) => account?.customerTypeOf(subject) ?? null,
  );
  const settings = new AccountSettingsService(webHost(), (h) => account?.subjectFor(h) ?? Promise.resolve(null));
  const streaming = new StreamingGatewayStandIn(apiHost());
  const conversations = new ConversationStore((h) => account?.subjectFor(h) ?? Promise.resolve(null));

  const https = createHttpsServer(
    { key: await readFile(files.key), cert: await readFile(files.cert), requestTimeout: 0 },
    async (req, res) => {
      let body: Buffer;
      try {
        body = await readBody(req);
      } catch {
        return;
      }
      const entry = recorder.record(req, body);
      // Scripts come first, so a test can break any built-in answer.
      const script = scripts.take(req.method ?? "", req.headers.host ?? "", req.url ?? "");
      if (script) {
        entry.scriptId = script.id;
        entry.status = script.silence ? null : (script.status ?? 200);
        return writeAnswer(req.socket, script, req.method === "HEAD");
      }
      res.on("finish", () => (entry.status = res.statusCode));
      if (account?.serves(req.headers.host ?? "", req.url ?? "")) return account.handle(req, res, body);
      if (isWebHost(req.headers.host ?? "") && conversations.serves(pathOf(req.url ?? ""))) return conversations.handle(req, res, body);
      if (await catalogue.handle(req, res, body)) return;
      if (await settings.handle(req, res, body)) return;
      if (await billing.handle(req, res)) return;
      // Streamed and title requests first; the plain gateway takes the rest.
      if (streaming.handle(req, res, body)) return;
      if (chat.handle(req, res, body)) return;
      defaultAnswer(req, res);
    },
  );
  const control = createHttpServer((req, res) => {
    void handleControl(req, res, { recorder, scripts, account: account!, catalogue, chat, streaming, conversations, billing, settings });
  });

  const port = await listen(https, options.port ?? 0);
  // The issuer names the real port, as the page's account-site setting does.
  let site: AccountSite;
  try {
    site = new AccountSite(webHost(), options.issuer ?? `https://${webHost()}${port === 443 ? "" : `:${port}`}`);
  } catch (err) {
    await close(https);
    throw err;
  }
  account = site;
  const controlPort = await listen(control, options.controlPort ?? 0);
  return {
    port,
    ca: files.caCert,
    control: `http://127.0.0.1:${controlPort}`,
    hosts,
    recorder,
    scripts,
    account: site,
    close: async () => {
      await Promise.all([close(https), close(control)]);
    },
  };
}
