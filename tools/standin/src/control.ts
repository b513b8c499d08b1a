// The control API, plain HTTP on loopback, for tests:
//   GET  /health            {"ok":true}
//   POST /scripts           a script or a list of them  -> {"ids":[…]}
//   GET  /scripts           the scripts with their use counts
//   GET  /requests[?since=N] the recorded requests after sequence number N
//   POST /reset             forget all scripts and recorded requests, and the preferences the app pushed
//   GET  /signin            the account site's sign-in settings
//   POST /signin            change some of them: issuer, accessTokenTtl, user, profile, vantoKey
//   POST /signin/handoff    mint a one-time hand-off code -> {"code":"…"}
//   POST /signin/reset      default settings; every token, session and code forgotten
//   GET  /conversations     the conversation store: casing, wrap and every user's records
//   POST /conversations     change casing ("camel"|"pascal") or wrap, or seed {user, conversations, messages}
//   GET  /billing           the billing paths' answers
//   POST /billing           replace some of them (see BillingSettingsView)
//   GET  /settings          auto top-up, notification switches, provider keys, key-test answer
//   POST /settings          replace some of them (see AccountSettingsView)
import type { IncomingMessage, ServerResponse } from "node:http";

import type { AccountSite } from "./account.ts";
import type { AccountSettingsService } from "./accountSettings.ts";
import type { BillingService } from "./billing.ts";
import type { Recorder } from "./recording.ts";
import type { CatalogueService } from "./catalogue.ts";
import type { ConversationStore } from "./conversations.ts";
import type { ChatStandIn } from "./gateway.ts";
import type { StreamingGatewayStandIn } from "./streamingGateway.ts";
import { checkScript, type Script, type ScriptBook } from "./scripting.ts";

export interface ControlState {
  recorder: Recorder;
  scripts: ScriptBook;
  account: AccountSite;
  catalogue: CatalogueService;
  chat: ChatStandIn;
  streaming: StreamingGatewayStandIn;
  conversations: ConversationStore;
  billing: BillingService;
  settings: AccountSettingsService;
}

function send(res: ServerResponse, status: number, value: unknown): void {
  const body = JSON.stringify(value);
  res.writeHead(status, { "content-type": "application/json", "content-length": Buffer.byteLength(body) });
  res.end(body);
}

async function readJson(req: IncomingMessage): Promise<unknown> {
  const parts: Buffer[] = [];
  for await (const part of req) parts.push(part as Buffer);
  const text = Buffer.concat(parts).toString("utf8");
  return text === "" ? null : JSON.parse(text);
}

export async function handleControl(req: IncomingMessage, res: ServerResponse, state: ControlState): Promise<void> {
  const url = new URL(req.url ?? "/", "http://control");
  const route = `${req.method} ${url.pathname}`;
  try {
    switch (route) {
      case "GET /health":
        return send(res, 200, { ok: true });
      case "GET /requests": {
        const since = Number(url.searchParams.get("since") ?? "0");
        return send(res, 200, state.recorder.list(Number.isFinite(since) ? since : 0));
      }
      case "GET /scripts":
        return send(res, 200, state.scripts.list());
      case "POST /scripts": {
        const value = await readJson(req);
        const list = Array.isArray(value) ? value : [value];
        for (const item of list) {
          const problem = checkScript(item);
          if (problem) return send(res, 400, { error: problem });
        }
        return send(res, 200, { ids: list.map((s) => state.scripts.add(s as Script).id) });
      }
      case "POST /reset":
        state.scripts.clear();
        state.recorder.clear();
        state.catalogue.reset();
        state.chat.reset();
        state.streaming.reset();
        state.conversations.reset();
        state.billing.reset();
        state.settings.reset();
        // A test's pushed preferences (a language, a theme) must not reach the next test's sign-in.
        state.account.resetPreferences();
        return send(res, 200, { ok: true });
      case "GET /catalogue":
        return send(res, 200, state.catalogue.view());
      case "POST /catalogue":
        return send(res, 200, state.catalogue.configure(await readJson(req)));
      case "GET /gateway":
        return send(res, 200, state.chat.view());
      case "POST /gateway":
        return send(res, 200, state.chat.configure(await readJson(req)));
      case "GET /streaming":
        return send(res, 200, state.streaming.view());
      case "POST /streaming":
        return send(res, 200, state.streaming.configure(await readJson(req)));
      case "POST /streaming/plans":
        return send(res, 200, { queued: state.streaming.addPlans(await readJson(req)) });
      case "GET /conversations":
        return send(res, 200, state.conversations.view());
      case "POST /conversations":
        return send(res, 200, state.conversations.configure(await readJson(req)));
      case "GET /billing":
        return send(res, 200, state.billing.view());
      case "POST /billing":
        return send(res, 200, state.billing.configure(await readJson(req)));
      case "GET /settings":
        return send(res, 200, state.settings.view());
      case "POST /settings":
        return send(res, 200, state.settings.configure(await readJson(req)));
      case "GET /signin":
        return send(res, 200, state.account.view());
      case "POST /signin":
        return send(res, 200, state.account.update(await readJson(req)));
      case "POST /signin/handoff":
        return send(res, 200, { code: await state.account.mintHandoffCode() });
      case "POST /signin/reset":
        state.account.reset();
        return send(res, 200, state.account.view());
      default:
        return send(res, 404, { error: `no control route ${route}` });
    }
  } catch (err) {
    return send(res, 400, { error: err instanceof Error ? err.message : String(err) });
  }
}
