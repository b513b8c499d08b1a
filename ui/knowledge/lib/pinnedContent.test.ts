import { describe, expect, it } from 'vitest';
import type { KnowledgeDocument } from './document';
import { buildPinnedContent } from './pinnedContent';

const grouped = (n: number) => n.toLocaleString('en-US');
const doc = (filename: string, length: number, pinned = true): KnowledgeDocument => ({
  id: filename,
  filename,
  content: filename.charAt(0).repeat(length),
  pinned,
  createdAt: '2026-01-01T00:00:00.000Z',
});
const SEP = '\n\n---\n\n';

describe('buildPinnedContent', () => {
  it('is empty without pinned documents', () => {
    expect(buildPinnedContent([], grouped)).toBe('');
    expect(buildPinnedContent([doc('a.txt', 10, false)], grouped)).toBe('');
  });

  it('joins what fits whole, skipping unpinned ones', () => {
    expect(buildPinnedContent([doc('a.txt', 3), doc('x.txt', 5, false), doc('b.md', 2)], grouped)).toBe(`[a.txt]\naaa${SEP}[b.md]\nbb`);
  });

  it('takes 150,000 whole, cuts 60,000 to the room left and omits 10,000', () => {
    const out = buildPinnedContent([doc('a.txt', 150_000), doc('b.txt', 60_000), doc('c.txt', 10_000)], grouped);
    const first = `[a.txt]\n${'a'.repeat(150_000)}`;
    const keep = 200_000 - first.length - 7 - '[b.txt]\n'.length - 40;
    expect(keep).toBe(49_937);
    expect(out).toBe(
      [
        first,
        `[b.txt]\n${'b'.repeat(keep)}\n[…truncated at 49,937 characters]`,
        '[Pinned knowledge truncated — remaining 1 document(s) omitted entirely.]',
      ].join(SEP),
    );
    expect(out).not.toContain('[c.txt]');
  });

  it('notes the documents that find no room at all, this one included', () => {
    // 16 characters of room for "[b]\n" (4) + 20 or less.
    const out = buildPinnedContent([doc('a', 200_000 - 4 - 7 - 24), doc('b', 10), doc('c', 10)], grouped);
    expect(out.endsWith(`${SEP}[Pinned knowledge truncated — 2 more document(s) did not fit within the 200,000-character pinned-context limit.]`)).toBe(true);
  });

  it('stays within the limit when the room left is too small for a slice', () => {
    // 34 characters of room for "[b]\n": more than head + 20, yet head + 40 would leave a negative slice.
    const first = 200_000 - 4 - 7 - 34;
    const out = buildPinnedContent([doc('a', first), doc('b', 100)], grouped);
    const note = '[Pinned knowledge truncated — 1 more document(s) did not fit within the 200,000-character pinned-context limit.]';
    expect(out).toBe(`[a]\n${'a'.repeat(first)}${SEP}${note}`);
    expect(out.length - note.length).toBeLessThanOrEqual(200_000);
  });
});
