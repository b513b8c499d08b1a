// A scripted browser for sign-in tests: opens the authorization address,
// follows the provider's redirects with a cookie jar over HTTPS (every
// allow-listed host name is reached at the stand-in on 127.0.0.1, with the
// name as SNI and Host, trusting only the stand-in's CA), submits the sign-in
// form for the test user and finally requests the loopback callback over
// plain HTTP as a browser would.
//
// CLI, usable as the "system browser" of end-to-end tests:
//   tsx src/browser.ts <authorize-url> --ca <ca.pem> --port <stand-in port> [--deny]
//                      [--set <callback parameter>=<value>]... [--stay]
// prints {"callback":"<url>","status":N} and exits 0 once the callback was delivered.
import { readFileSync } from "node:fs";
import { request as httpRequest, type IncomingHttpHeaders } from "node:http";
import { request as httpsRequest } from "node:https";
import { resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

import { allowListedHosts } from "./hosts.ts";

export interface BrowserOptions {
  /** The stand-in's CA certificate (PEM text or a path to it). */
  ca: string;
  /** The stand-in's HTTPS port on 127.0.0.1. */
  port: number;
  /** What the user does on the sign-in form; default "login". */
  action?: "login" | "deny";
  /** Host names reachable over HTTPS; default: the allow-listed ones. */
  hosts?: string[];
  /** Query parameters of the loopback callback to replace, as a tampering page would. */
  callbackParams?: Record<string, string>;
  /** Stop before the callback, as a user who leaves the browser open. */
  stayBeforeCallback?: boolean;
  /** What the user types; default: the demo account the sign-in page shows. */
  username?: string;
  password?: string;
}

export interface BrowserVisit {
  method: string;
  url: string;
  status: number;
}

export interface BrowserResult {
  /** The loopback callback address as requested. */
  callbackUrl: string;
  /** The callback listener's answer. */
  status: number;
  body: string;
  visits: BrowserVisit[];
}

interface Answer {
  status: number;
  headers: IncomingHttpHeaders;
  body: string;
}

const MAX_HOPS = 20;
const LOOPBACK = new Set(["127.0.0.1", "localhost", "[::1]"]);

interface Cookie {
  host: string;
  name: string;
  value: string;
  path: string;
}

/** Host-only cookies with path matching: what the provider's cookies need. */
export class CookieJar {
  private cookies: Cookie[] = [];

  store(url: URL, setCookie: string[] | undefined): void {
    for (const line of setCookie ?? []) {
      const [pair, ...attributes] = line.split(";").map((s) => s.trim());
      const eq = pair.indexOf("=");
      if (eq <= 0) continue;
      const cookie: Cookie = { host: url.hostname, name: pair.slice(0, eq), value: pair.slice(eq + 1), path: defaultPath(url) };
      let expired = false;
      for (const attribute of attributes) {
        const [key, value = ""] = attribute.split("=");
        const k = key.toLowerCase();
        if (k === "path" && value.startsWith("/")) cookie.path = value;
        if (k === "max-age" && Number(value) <= 0) expired = true;
        if (k === "expires" && Date.parse(value) <= Date.now()) expired = true;
      }
      this.cookies = this.cookies.filter((c) => !(c.host === cookie.host && c.name === cookie.name && c.path === cookie.path));
      if (!expired) this.cookies.push(cookie);
    }
  }

  header(url: URL): string | undefined {
    const matching = this.cookies.filter((c) => c.host === url.hostname && pathMatches(url.pathname, c.path));
    return matching.length ? matching.map((c) => `${c.name}=${c.value}`).join("; ") : undefined;
  }
}

function defaultPath(url: URL): string {
  const slash = url.pathname.lastIndexOf("/");
  return slash <= 0 ? "/" : url.pathname.slice(0, slash);
}

function pathMatches(path: string, cookiePath: string): boolean {
  return path === cookiePath || (path.startsWith(cookiePath) && (cookiePath.endsWith("/") || path[cookiePath.length] === "/"));
}

function readAnswer(req: ReturnType<typeof httpRequest>, body?: string): Promise<Answer> {
  return new Promise((resolveAnswer, reject) => {
    req.on("response", (res) => {
      const parts: Buffer[] = [];
      res.on("data", (p: Buffer) => parts.push(p));
      res.on("end", () => resolveAnswer({ status: res.statusCode ?? 0, headers: res.headers, body: Buffer.concat(parts).toString("utf8") }));
      res.on("error", reject);
    });
    req.on("error", reject);
    req.end(body);
  });
}

const decodeEntities = (text: string) => text.replace(/&#(\d+);/g, (_, n: string) => String.fromCharCode(Number(n))).replace(/&quot;/g, '"').replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&amp;/g, "&");

/** The demo account the sign-in page shows, as a person reads it off the page. */
export function shownAccount(html: string): { username: string; password: string } {
  const attribute = (name: string) => {
    const match = new RegExp(`<p class="demo"[^>]*\\bdata-${name}="([^"]*)"`).exec(html);
    return match ? decodeEntities(match[1]) : "";
  };
  return { username: attribute("username"), password: attribute("password") };
}

/** The form's action on the sign-in page, or null when the page has none. */
export function formAction(html: string): string | null {
  const match = /<form\b[^>]*\bmethod="post"[^>]*\baction="([^"]+)"/i.exec(html);
  return match ? decodeEntities(match[1]) : null;
}

export async function runBrowser(authorizeUrl: string, options: BrowserOptions): Promise<BrowserResult> {
  const ca = options.ca.includes("-----BEGIN") ? options.ca : readFileSync(options.ca, "utf8");
  const hosts = new Set(options.hosts ?? allowListedHosts());
  const jar = new CookieJar();
  const visits: BrowserVisit[] = [];
  let method = "GET";
  let url = new URL(authorizeUrl);
  let body: string | undefined;

  for (let hop = 0; hop < MAX_HOPS; hop++) {
    if (url.protocol === "http:" && LOOPBACK.has(url.hostname)) {
      // The end of the flow: the host's loopback listener.
      for (const [name, value] of Object.entries(options.callbackParams ?? {})) url.searchParams.set(name, value);
      if (options.stayBeforeCallback) return { callbackUrl: url.href, status: 0, body: "", visits };
      const answer = await readAnswer(
        httpRequest({ host: url.hostname.replace(/^\[|\]$/g, ""), port: url.port || 80, path: url.pathname + url.search, method: "GET", headers: { host: url.host }, agent: false }),
      );
      visits.push({ method: "GET", url: url.href, status: answer.status });
      return { callbackUrl: url.href, status: answer.status, body: answer.body, visits };
    }
    if (url.protocol !== "https:" || !hosts.has(url.hostname)) throw new Error(`the browser cannot reach ${url.href}`);

    const headers: Record<string, string> = { host: url.host, accept: "text/html,application/xhtml+xml,*/*", "user-agent": "tvk-standin-browser" };
    const cookie = jar.header(url);
    if (cookie) headers.cookie = cookie;
    if (body !== undefined) {
      headers["content-type"] = "application/x-www-form-urlencoded";
      headers["content-length"] = String(Buffer.byteLength(body));
    }
    const answer = await readAnswer(
      httpsRequest({ host: "127.0.0.1", port: options.port, servername: url.hostname, path: url.pathname + url.search, method, headers, ca, agent: false }),
      body,
    );
    visits.push({ method, url: url.href, status: answer.status });
    const setCookie = answer.headers["set-cookie"];
    jar.store(url, setCookie);

    const location = answer.headers.location;
    if (answer.status >= 300 && answer.status < 400 && location) {
      url = new URL(location, url);
      method = "GET";
      body = undefined;
      continue;
    }
    const action = answer.status === 200 ? formAction(answer.body) : null;
    if (action) {
      url = new URL(action, url);
      method = "POST";
      const shown = shownAccount(answer.body);
      body = new URLSearchParams({
        username: options.username ?? shown.username,
        password: options.password ?? shown.password,
        action: options.action ?? "login",
      }).toString();
      continue;
    }
    const text = answer.body.replace(/<style>[^]*?<\/style>/g, "").replace(/<[^>]+>/g, " ").replace(/\s+/g, " ").trim().slice(0, 300);
    throw new Error(`sign-in stopped at ${method} ${url.href} with status ${answer.status}: ${text}`);
  }
  throw new Error(`more than ${MAX_HOPS} redirects`);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const { values, positionals } = parseArgs({
    allowPositionals: true,
    options: {
      ca: { type: "string" },
      port: { type: "string" },
      deny: { type: "boolean", default: false },
      set: { type: "string", multiple: true, default: [] },
      stay: { type: "boolean", default: false },
    },
  });
  if (positionals.length !== 1 || !values.ca || !values.port) {
    process.stderr.write("usage: browser <authorize-url> --ca <ca.pem> --port <stand-in port> [--deny] [--set name=value]... [--stay]\n");
    process.exit(2);
  }
  try {
    const callbackParams = Object.fromEntries(
      values.set.map((pair) => {
        const eq = pair.indexOf("=");
        return eq > 0 ? [pair.slice(0, eq), pair.slice(eq + 1)] : [pair, ""];
      }),
    );
    const result = await runBrowser(positionals[0], {
      ca: values.ca,
      port: Number(values.port),
      action: values.deny ? "deny" : "login",
      callbackParams,
      stayBeforeCallback: values.stay,
    });
    process.stdout.write(`${JSON.stringify({ callback: result.callbackUrl, status: result.status })}\n`);
  } catch (err) {
    process.stderr.write(`browser: ${err instanceof Error ? err.message : String(err)}\n`);
    process.exit(1);
  }
}
