// Finding a file target in a prompt ("save the answer to ~/notes/") and the
// paths of a paste, and naming the file written for a folder target.

export interface SaveRequest {
  path: string;
  verb: string;
}

const SAVE_VERBS = /(?<![\p{L}\p{N}_])(lagre|lag|skriv|save|write|put|legg|eksporter|export|opprett|create)(?![\p{L}\p{N}_])/iu;

// "/…" or "~/…" at the start of a word. Drive letters are no paths here, and
// a relative path never matches.
const PATH_CHARS = `[^\\s"'<>|*?]`;
const PATH_PATTERN = new RegExp(`(?<=^|[\\s"'(\\[])~?\\/${PATH_CHARS}+`, 'gu');

export function cleanPath(raw: string): string {
  let p = raw.trim();
  p = p.replace(/^["']/, '').replace(/["']$/, '');
  p = p.replace(/(?<![.,;:!?])[.,;:!?]+$/, '');
  if (p.length > 3) p = p.replace(/[\\/]$/, '');
  return p;
}

/**
 * True for "~/…" and for absolute paths under `home`; a "." or ".." segment
 * could lead out, so such a path never counts.
 */
export function isInsideHome(path: string, home: string | null): boolean {
  const segments = path.split('/');
  if (segments.some((s) => s === '..' || s === '.')) return false;
  if (path.startsWith('~/')) return path.length > 2;
  const root = home?.replace(/(?<!\/)\/+$/, '') ?? '';
  return root !== '' && path.startsWith(`${root}/`) && path.length > root.length + 1;
}

/**
 * The first path in the prompt that lies inside the user's home folder, when
 * the prompt also asks for saving; prose naming a system file is no target.
 */
export function detectSaveRequest(prompt: string, home: string | null): SaveRequest | null {
  if (prompt.length < 6) return null;
  const verb = SAVE_VERBS.exec(prompt);
  if (!verb) return null;
  for (const m of prompt.matchAll(PATH_PATTERN)) {
    const path = cleanPath(m[0]);
    if (path.length >= 3 && isInsideHome(path, home)) return { path, verb: verb[1]!.toLowerCase() };
  }
  return null;
}

export interface PastedPath {
  /** The path to read. */
  path: string;
  /** The line as pasted (a file:// address, a quoted path), removed once read. */
  raw: string;
}

function lineAsPath(line: string): string | null {
  const quoted = /^(["'])(.*)\1$/.exec(line);
  const text = quoted ? quoted[2]! : line;
  if (/^file:\/\//i.test(text)) {
    try {
      const url = new URL(text);
      if (url.protocol !== 'file:' || (url.host !== '' && url.host !== 'localhost')) return null;
      return decodeURIComponent(url.pathname);
    } catch {
      return null;
    }
  }
  if (!/^~?\/./.test(text)) return null;
  // Unquoted, a blank means prose ("/etc/hosts is …"), as file managers quote such names.
  return quoted || !/\s/.test(text) ? text : null;
}

/**
 * The paths of a paste in which every non-empty line is a path or a file://
 * address, as file managers copy them; null for any other text.
 */
export function findPastedPaths(text: string): PastedPath[] | null {
  const lines = text.split(/\r?\n/).map((l) => l.trim()).filter((l) => l !== '');
  if (lines.length === 0) return null;
  const found: PastedPath[] = [];
  for (const raw of lines) {
    const path = lineAsPath(raw);
    if (path === null) return null;
    if (!found.some((f) => f.path === path)) found.push({ path, raw });
  }
  return found;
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
  const dir = target.replace(/(?<![\\/])[\\/]+$/, '');
  const sep = dir.includes('/') && !dir.includes('\\') ? '/' : '\\';
  return `${dir}${sep}${answerFileName(now)}`;
}

/** The last segment of a path, for an attachment's name. */
export function lastSegment(path: string): string {
  return path.split(/[\\/]/).filter(Boolean).pop() ?? path;
}
