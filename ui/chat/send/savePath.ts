// Finding a file target in a prompt ("save the answer to C:\notes\") and in
// pasted text, and naming the file written for a folder target.

export interface SaveRequest {
  path: string;
  verb: string;
}

const SAVE_VERBS = /(?<![\p{L}\p{N}_])(lagre|lag|skriv|save|write|put|legg|eksporter|export|opprett|create)(?![\p{L}\p{N}_])/iu;

// Absolute targets only: a drive letter (not the tail of a word, so the "s:/"
// of "https://" is no drive), "/…" or "~/…" at the start of a word. A relative
// target never matches.
const PATH_CHARS = `[^\\s"'<>|*?]`;
const PATH_PATTERN = new RegExp(
  `(?<![\\p{L}\\p{N}_])[A-Za-z]:[\\\\/]${PATH_CHARS}*|(?<=^|[\\s"'(\\[])~?\\/${PATH_CHARS}+`,
  'gu',
);

export function cleanPath(raw: string): string {
  let p = raw.trim();
  p = p.replace(/^["']/, '').replace(/["']$/, '');
  p = p.replace(/[.,;:!?]+$/, '');
  if (p.length > 3) p = p.replace(/[\\/]$/, '');
  return p;
}

function cleanedMatches(text: string): string[] {
  const found: string[] = [];
  for (const m of text.matchAll(PATH_PATTERN)) {
    const p = cleanPath(m[0]);
    if (p.length >= 3 && isAbsoluteTarget(p)) found.push(p);
  }
  return found;
}

/** "/x", "~/x" and drive-letter paths; a relative path is never a target. */
export function isAbsoluteTarget(path: string): boolean {
  return /^[A-Za-z]:[\\/]/.test(path) || path.startsWith('/') || path.startsWith('~/');
}

export function detectSaveRequest(prompt: string): SaveRequest | null {
  if (prompt.length < 6) return null;
  const verb = SAVE_VERBS.exec(prompt);
  if (!verb) return null;
  const path = cleanedMatches(prompt)[0];
  return path ? { path, verb: verb[1]!.toLowerCase() } : null;
}

export function findPastedPaths(text: string): string[] {
  return [...new Set(cleanedMatches(text))];
}

const two = (n: number) => String(n).padStart(2, '0');

export function answerFileName(now = new Date()): string {
  const date = `${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}`;
  const time = `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}`;
  return `vanto-svar-${date}-${time}.md`;
}

/** The file to write: a folder-like target gets `answerFileName`. */
export function resolveSaveFile(target: string, now = new Date()): string {
  const last = target.split(/[\\/]/).pop() ?? '';
  const folderLike = /[\\/]$/.test(target) || !last.includes('.');
  if (!folderLike) return target;
  const dir = target.replace(/[\\/]+$/, '');
  const sep = dir.includes('/') && !dir.includes('\\') ? '/' : '\\';
  return `${dir}${sep}${answerFileName(now)}`;
}

/** The last segment of a path, for an attachment's name. */
export function lastSegment(path: string): string {
  return path.split(/[\\/]/).filter(Boolean).pop() ?? path;
}
