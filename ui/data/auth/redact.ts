// Secrets in diagnostic text are cut to their first characters, so a probe
// box, a copied report or a saved file never carries a usable key or token.

const SECRET_NAME = /key|token|secret/i;
// A run that looks like a key or token in a body that is not JSON.
const KEY_SHAPED = /[A-Za-z0-9_-]{20,}(?:\.[A-Za-z0-9_-]{10,}){0,2}/g;

export const cutSecret = (value: string): string => `${value.slice(0, 8)}…`;

function redactValue(value: unknown, name: string): unknown {
  if (typeof value === 'string') return SECRET_NAME.test(name) && value !== '' ? cutSecret(value) : value;
  if (Array.isArray(value)) return value.map((v) => redactValue(v, name));
  if (value && typeof value === 'object') {
    return Object.fromEntries(Object.entries(value as Record<string, unknown>).map(([k, v]) => [k, redactValue(v, k)]));
  }
  return value;
}

/** The body with its secrets cut; apply it to the whole body, before any shortening. */
export function redactSecrets(body: string): string {
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return body.replace(KEY_SHAPED, (run) => (/\d/.test(run) ? cutSecret(run) : run));
  }
  if (parsed === null || typeof parsed !== 'object') return body;
  return JSON.stringify(redactValue(parsed, ''));
}
