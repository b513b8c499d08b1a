// Deep links that may carry a one-time hand-off code for the sign-in page.
const SCHEME_PREFIX = 'quorlan-tvk://';

/** The hand-off code of a deep link, or null when the candidate carries none. */
export function handoffCodeOf(candidate: unknown): string | null {
  if (typeof candidate !== 'string' || !candidate.startsWith(SCHEME_PREFIX)) return null;
  try {
    return new URL(candidate).searchParams.get('code') || null;
  } catch {
    return null;
  }
}
