// What the maker's service says is the latest release, and how versions and
// release notes are read for the update banner.
import { sendHttpRequest } from '../../../bridge/host';
import { siteOrigin } from '../../../data/settings/siteLinks';

export interface LatestVersionInfo {
  version: string;
  publishedUtc: string;
  downloadUrl: string;
  releaseNotes?: string;
  /** The installer's SHA-256 as hex text. */
  sha256?: string;
}

const text = (value: unknown): string | undefined => (typeof value === 'string' ? value : undefined);

/** The latest released version, or null when the service has none or cannot be read. */
export async function fetchLatestVersion(): Promise<LatestVersionInfo | null> {
  try {
    const res = await sendHttpRequest({
      url: `${siteOrigin()}/api/tvk/latest-version`,
      method: 'GET',
      headers: { Accept: 'application/json' },
    });
    if (res.status < 200 || res.status > 299) return null;
    const body: unknown = JSON.parse(res.body);
    if (!body || typeof body !== 'object') return null;
    const raw = body as Record<string, unknown>;
    const version = text(raw.version);
    const downloadUrl = text(raw.downloadUrl);
    if (!version || !downloadUrl) return null;
    return {
      version,
      publishedUtc: text(raw.publishedUtc) ?? '',
      downloadUrl,
      releaseNotes: text(raw.releaseNotes),
      sha256: text(raw.sha256),
    };
  } catch {
    return null;
  }
}

// "0-beta" reads as 0; a part without a leading digit has no number.
function versionParts(version: string): number[] | null {
  const parts: number[] = [];
  for (const part of version.split('.')) {
    const digits = /^\d+/.exec(part);
    if (!digits) return null;
    parts.push(Number(digits[0]));
  }
  return parts;
}

export function isNewerVersion(current: string, candidate: string): boolean {
  const a = versionParts(current);
  const b = versionParts(candidate);
  if (!a || !b) return false;
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const x = a[i] ?? 0;
    const y = b[i] ?? 0;
    if (y !== x) return y > x;
  }
  return false;
}

/** The first line of the notes that is not a heading, without its bullet mark. */
export function firstReleaseNoteLine(notes: string): string {
  const line = notes
    .split('\n')
    .map((l) => l.trim())
    .find((l) => l !== '' && !l.startsWith('#'));
  if (line === undefined) return '';
  return /^[-*]/.test(line) ? line.replace(/^[-*]\s*/, '') : line;
}
