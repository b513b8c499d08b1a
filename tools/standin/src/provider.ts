// The account site's OpenID Connect provider (the certified oidc-provider
// package), configured for the desktop client: a public native client with
// PKCE S256, the loopback redirect and rotating refresh tokens. Its artefacts
// live in a store owned by the caller, so a provider rebuilt for another
// issuer keeps the tokens already handed out.
import { generateKeyPairSync, randomBytes } from "node:crypto";

import Provider, { type Adapter, type AdapterPayload, type Configuration } from "oidc-provider";

export const CLIENT_ID = "tvk-desktop";
export const REDIRECT_URI = "http://127.0.0.1:19847/callback";
export const SCOPE = "openid profile email roles customer_info offline_access";

export interface TestUser {
  sub: string;
  email: string;
  name: string;
  preferredUsername: string;
  roles: string[];
  /** Set once the user picked a payment method; absent until then. */
  customerType?: string | null;
}

export interface ProviderHooks {
  /** The account behind a subject, or undefined when it is unknown. */
  findUser(sub: string): TestUser | undefined;
  /** Access-token lifetime in seconds, read at every issue. */
  accessTokenTtl(): number;
}

interface Stored {
  payload: AdapterPayload;
  expiresAt: number;
}

/** In-memory artefact store shared by every provider built on it. */
export class ArtefactStore {
  private readonly items = new Map<string, Stored>();

  adapterFor(model: string): Adapter {
    const items = this.items;
    const key = (id: string) => `${model}:${id}`;
    const live = (k: string): AdapterPayload | undefined => {
      const item = items.get(k);
      if (!item) return undefined;
      if (item.expiresAt <= Date.now()) {
        items.delete(k);
        return undefined;
      }
      return item.payload;
    };
    return {
      async upsert(id, payload, expiresIn) {
        items.set(key(id), { payload, expiresAt: Date.now() + expiresIn * 1000 });
      },
      async find(id) {
        return live(key(id));
      },
      async findByUserCode(userCode) {
        for (const [k, item] of items) if (k.startsWith(`${model}:`) && item.payload.userCode === userCode) return live(k);
        return undefined;
      },
      async findByUid(uid) {
        for (const [k, item] of items) if (k.startsWith(`${model}:`) && item.payload.uid === uid) return live(k);
        return undefined;
      },
      async consume(id) {
        const payload = live(key(id));
        if (payload) payload.consumed = Math.floor(Date.now() / 1000);
      },
      async destroy(id) {
        items.delete(key(id));
      },
      async revokeByGrantId(grantId) {
        for (const [k, item] of items) if (item.payload.grantId === grantId) items.delete(k);
      },
    };
  }

  clear(): void {
    this.items.clear();
  }
}

// One signing key and one cookie key for the life of the process.
const signingKey = { ...generateKeyPairSync("rsa", { modulusLength: 2048 }).privateKey.export({ format: "jwk" }), kid: "standin-1", use: "sig", alg: "RS256" };
const cookieKey = randomBytes(32).toString("hex");

export function interactionPath(uid: string): string {
  return `/interaction/${uid}`;
}

export function createProvider(issuer: string, store: ArtefactStore, hooks: ProviderHooks): Provider {
  const configuration: Configuration = {
    adapter: (name: string) => store.adapterFor(name),
    clients: [
      {
        client_id: CLIENT_ID,
        application_type: "native",
        token_endpoint_auth_method: "none",
        redirect_uris: [REDIRECT_URI],
        grant_types: ["authorization_code", "refresh_token"],
        response_types: ["code"],
      },
    ],
    responseTypes: ["code"],
    // Native loopback clients may use any port (RFC 8252), so tests can listen on a free one.
    pkce: { methods: ["S256"], required: () => true },
    scopes: ["openid", "offline_access", "profile", "email", "roles", "customer_info"],
    claims: {
      openid: ["sub"],
      email: ["email", "email_verified"],
      profile: ["name", "preferred_username"],
      roles: ["roles"],
      customer_info: ["customer_type"],
    },
    // The desktop page reads name, e-mail and roles from the ID token itself.
    conformIdTokenClaims: false,
    async findAccount(_ctx, sub) {
      const user = hooks.findUser(sub);
      if (!user) return undefined;
      return {
        accountId: sub,
        async claims() {
          return {
            sub,
            email: user.email,
            email_verified: true,
            name: user.name,
            preferred_username: user.preferredUsername,
            roles: user.roles,
            ...(user.customerType ? { customer_type: user.customerType } : {}),
          };
        },
      };
    },
    rotateRefreshToken: () => true,
    ttl: {
      AccessToken: () => hooks.accessTokenTtl(),
      AuthorizationCode: 60,
      IdToken: 3600,
      RefreshToken: 14 * 24 * 3600,
      Interaction: 600,
      Session: 3600,
      Grant: 14 * 24 * 3600,
    },
    interactions: { url: (_ctx, interaction) => interactionPath(interaction.uid) },
    features: {
      devInteractions: { enabled: false },
      revocation: { enabled: true },
      userinfo: { enabled: true },
    },
    routes: {
      authorization: "/connect/authorize",
      token: "/connect/token",
      userinfo: "/connect/userinfo",
      jwks: "/connect/jwks",
      revocation: "/connect/revocation",
      end_session: "/connect/endsession",
      pushed_authorization_request: "/connect/par",
      introspection: "/connect/introspect",
      registration: "/connect/register",
      code_verification: "/connect/device",
      device_authorization: "/connect/device/auth",
      backchannel_authentication: "/connect/backchannel",
    },
    jwks: { keys: [signingKey as never] },
    cookies: { keys: [cookieKey] },
    clientBasedCORS: () => false,
    async renderError(ctx, out) {
      ctx.type = "html";
      const rows = Object.entries(out).map(([k, v]) => `<p><b>${escapeHtml(k)}</b>: ${escapeHtml(String(v))}</p>`);
      ctx.body = `<!DOCTYPE html><html><head><title>Sign-in error</title></head><body><h1>Sign-in error</h1>${rows.join("")}</body></html>`;
    },
  };
  const provider = new Provider(issuer, configuration);
  // The account site grants offline access without an explicit consent
  // prompt; the package keeps offline_access only with prompt=consent, and a
  // native client goes through consent every time anyway.
  provider.use(async (ctx, next) => {
    if (ctx.path === "/connect/authorize" && ctx.query.prompt === undefined && String(ctx.query.scope ?? "").split(" ").includes("offline_access")) {
      ctx.query = { ...ctx.query, prompt: "consent" };
    }
    await next();
  });
  return provider;
}

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}
