// The sign-in trace: the last lines of what the sign-in did, kept across
// restarts so a failed sign-in can be explained after the fact.
export const SIGNIN_TRACE_ITEM = 'tvk_signin_trace';
export const SIGNIN_TRACE_LIMIT = 40;

/** The stored lines; an unreadable or malformed record gives none. */
export function loadSigninTrace(): string[] {
  try {
    const parsed = JSON.parse(localStorage.getItem(SIGNIN_TRACE_ITEM) ?? '[]') as unknown;
    return Array.isArray(parsed) ? parsed.filter((line): line is string => typeof line === 'string') : [];
  } catch {
    return [];
  }
}

/** "[HH:MM:SS.mmm] text" in UTC. */
export function traceLine(text: string, now = new Date()): string {
  return `[${now.toISOString().slice(11, 23)}] ${text}`;
}

/** Adds a line to `lines`, keeps the newest ones, stores them and gives them back. */
export function appendSigninTrace(lines: readonly string[], text: string): string[] {
  const line = traceLine(text);
  console.warn('[signin-trace]', line);
  const next = [...lines, line].slice(-SIGNIN_TRACE_LIMIT);
  try {
    localStorage.setItem(SIGNIN_TRACE_ITEM, JSON.stringify(next));
  } catch {
    // Storage full or unavailable: the trace stays in memory.
  }
  return next;
}

export function clearSigninTrace(): string[] {
  try {
    localStorage.removeItem(SIGNIN_TRACE_ITEM);
  } catch {
    // Nothing stored to remove.
  }
  return [];
}
