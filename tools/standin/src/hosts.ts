// The host names the client may reach over HTTPS; the stand-in answers for
// all of them. The maker's three come from the build constants.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const productJson = fileURLToPath(new URL("../../../product.json", import.meta.url));

export const PUBLIC_API_HOSTS = [
  "api.openai.com",
  "api.mistral.ai",
  "api.anthropic.com",
  "generativelanguage.googleapis.com",
] as const;

export function allowListedHosts(path = productJson): string[] {
  const product = JSON.parse(readFileSync(path, "utf8")) as Record<string, string>;
  return [product.webHost, product.wwwHost, product.apiHost, ...PUBLIC_API_HOSTS].map((h) => h.toLowerCase());
}

/** The maker's web host: the account site and its sign-in. */
export function webHost(path = productJson): string {
  return (JSON.parse(readFileSync(path, "utf8")) as Record<string, string>).webHost.toLowerCase();
}

export function apiHost(path = productJson): string {
  return (JSON.parse(readFileSync(path, "utf8")) as Record<string, string>).apiHost.toLowerCase();
}
