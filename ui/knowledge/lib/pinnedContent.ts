// The pinned documents as one block of context for every chat request.
import type { KnowledgeDocument } from './document';

export const PINNED_LIMIT = 200_000;
const SEPARATOR = '\n\n---\n\n';

/** Pinned documents in list order (newest first), their text within `limit` characters. */
export function buildPinnedContent(
  documents: readonly KnowledgeDocument[],
  grouped: (n: number) => string,
  limit = PINNED_LIMIT,
): string {
  const pinned = documents.filter((d) => d.pinned);
  if (pinned.length === 0) return '';
  const parts: string[] = [];
  let used = 0;
  const noRoom = (left: number) =>
    `[Pinned knowledge truncated — ${left} more document(s) did not fit within the ${grouped(limit)}-character pinned-context limit.]`;
  for (const [i, doc] of pinned.entries()) {
    const head = `[${doc.filename}]\n`;
    const room = limit - used - (parts.length > 0 ? SEPARATOR.length : 0);
    if (room <= head.length + 20) {
      parts.push(noRoom(pinned.length - i));
      break;
    }
    if (head.length + doc.content.length <= room) {
      parts.push(head + doc.content);
      used += head.length + doc.content.length + (parts.length > 1 ? SEPARATOR.length : 0);
      continue;
    }
    const keep = room - head.length - 40;
    // Too little room for a useful slice: a negative keep would take text
    // from the end instead and push the total past the limit.
    if (keep <= 0) {
      parts.push(noRoom(pinned.length - i));
      break;
    }
    parts.push(`${head}${doc.content.slice(0, keep)}\n[…truncated at ${grouped(keep)} characters]`);
    parts.push(`[Pinned knowledge truncated — remaining ${pinned.length - i - 1} document(s) omitted entirely.]`);
    break;
  }
  return parts.join(SEPARATOR);
}
