import { describe, expect, it, vi } from 'vitest';
import { extractTextFromPdf, type PdfDocument, type PdfLoadingTask } from './pdfText';

/** A document whose page n holds the items `pages(n)`; counts what was released. */
function fakePdf(numPages: number, pages: (n: number) => object[], fail?: number) {
  const released = { pages: 0, doc: 0, task: 0 };
  const doc: PdfDocument = {
    numPages,
    getPage: async (n) => ({
      getTextContent: async () => {
        if (n === fail) throw new Error('bad page');
        return { items: pages(n) };
      },
      cleanup: () => released.pages++,
    }),
    destroy: async () => void released.doc++,
  };
  const task: PdfLoadingTask = { promise: Promise.resolve(doc), destroy: async () => void released.task++ };
  return { open: () => task, released };
}

describe('extractTextFromPdf', () => {
  it('joins page texts, skipping empty pages and marked content', async () => {
    const pdf = fakePdf(3, (n) =>
      n === 2 ? [{ type: 'beginMarkedContent' }] : [{ str: ` page  ${n}\n` }, { type: 'beginMarkedContent' }, { str: 'end' }],
    );
    expect(await extractTextFromPdf(new Uint8Array([1]), { open: pdf.open })).toBe('page 1 end\n\npage 3 end');
    expect(pdf.released).toEqual({ pages: 3, doc: 1, task: 0 });
  });

  it('reads 300 of 350 pages and says so, also when the character limit cut the text', async () => {
    const short = await extractTextFromPdf(new Uint8Array(), { open: fakePdf(350, (n) => [{ str: `p${n}` }]).open });
    expect(short.split('\n\n').slice(-2)).toEqual(['p300', '[Extraction truncated at 300 pages; source PDF has more.]']);
    const long = await extractTextFromPdf(new Uint8Array(), { open: fakePdf(350, () => [{ str: 'x'.repeat(20_000) }]).open });
    expect(long.endsWith('\n\n[Extraction truncated at 300 pages; source PDF has more.]')).toBe(true);
    expect(long.length).toBe(4_500_000 + '\n\n[Extraction truncated at 300 pages; source PDF has more.]'.length);
  });

  it('cuts at exactly 4,500,000 characters with its note', async () => {
    const out = await extractTextFromPdf(new Uint8Array(), { open: fakePdf(10, () => [{ str: 'y'.repeat(1_000_000) }]).open });
    const note = '\n\n[Extraction truncated at 4,500,000 characters.]';
    expect(out.endsWith(note)).toBe(true);
    expect(out.length - note.length).toBe(4_500_000);
  });

  it('adds nothing of the next page when one ends right at the limit', async () => {
    // Two pages of 2,249,999 and the separator make 4,500,000 exactly.
    const out = await extractTextFromPdf(new Uint8Array(), { open: fakePdf(3, () => [{ str: 'z'.repeat(2_249_999) }]).open });
    expect(out.length - '\n\n[Extraction truncated at 4,500,000 characters.]'.length).toBe(4_500_000);
  });

  it('releases every page asked for and the document when a page fails', async () => {
    const pdf = fakePdf(3, () => [{ str: 'a' }], 2);
    await expect(extractTextFromPdf(new Uint8Array(), { open: pdf.open })).rejects.toThrow('bad page');
    expect(pdf.released).toEqual({ pages: 3, doc: 1, task: 0 });
  });

  it('gives up opening after the time limit and destroys the loading task', async () => {
    vi.useFakeTimers();
    try {
      const destroy = vi.fn(async () => {});
      const task: PdfLoadingTask = { promise: new Promise(() => {}), destroy };
      const result = extractTextFromPdf(new Uint8Array(), { open: () => task, timeoutMs: 30_000 });
      const settled = expect(result).rejects.toThrow(/timed out/);
      await vi.advanceTimersByTimeAsync(29_999);
      expect(destroy).not.toHaveBeenCalled();
      await vi.advanceTimersByTimeAsync(1);
      await settled;
      expect(destroy).toHaveBeenCalledOnce();
    } finally {
      vi.useRealTimers();
    }
  });
});
