// The text of a PDF, page by page, through pdf.js. Its worker is one of our
// own files (the page's policy allows scripts from our origin only), and its
// font code never goes through eval.

export const PDF_PAGE_LIMIT = 300;
export const PDF_TEXT_LIMIT = 4_500_000;
export const PDF_OPEN_TIMEOUT_MS = 30_000;
const PAGES_AHEAD = 8;

export interface PdfPage {
  getTextContent(): Promise<{ items: ReadonlyArray<object> }>;
  cleanup(): unknown;
}

export interface PdfDocument {
  numPages: number;
  getPage(n: number): Promise<PdfPage>;
  destroy(): Promise<void>;
}

export interface PdfLoadingTask {
  promise: Promise<PdfDocument>;
  destroy(): Promise<void>;
}

export type PdfOpener = (bytes: Uint8Array) => PdfLoadingTask;

/** A page's text items, read from its stream chunk by chunk: the web view cannot iterate a stream with for-await, which the library's own getTextContent does. */
async function readTextItems(stream: ReadableStream<{ items: object[] }>): Promise<{ items: object[] }> {
  const reader = stream.getReader();
  const items: object[] = [];
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return { items };
    for (const item of value.items) items.push(item);
  }
}

async function openWithPdfJs(bytes: Uint8Array): Promise<PdfLoadingTask> {
  const [pdfjs, worker] = await Promise.all([
    import('pdfjs-dist'),
    import('pdfjs-dist/build/pdf.worker.min.mjs?url'),
  ]);
  pdfjs.GlobalWorkerOptions.workerSrc = worker.default;
  const task = pdfjs.getDocument({ data: bytes, isEvalSupported: false, disableFontFace: true, useSystemFonts: false });
  return {
    destroy: () => task.destroy(),
    promise: task.promise.then((doc) => ({
      numPages: doc.numPages,
      destroy: () => doc.destroy(),
      getPage: async (n: number) => {
        const page = await doc.getPage(n);
        return {
          getTextContent: () => readTextItems(page.streamTextContent() as ReadableStream<{ items: object[] }>),
          cleanup: () => page.cleanup(),
        };
      },
    })),
  };
}

function pageText(items: ReadonlyArray<object>): string {
  // Marked-content items carry no text.
  return items
    .map((item) => ('str' in item && typeof item.str === 'string' ? item.str : ''))
    .join(' ')
    .replace(/\s+/g, ' ')
    .trim();
}

/** Opens the document within the time limit; on time-out the loading task is destroyed. */
async function openDocument(task: PdfLoadingTask, timeoutMs: number): Promise<PdfDocument> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      task.destroy().catch(() => {});
      reject(new Error(`Opening the PDF timed out after ${timeoutMs / 1000} s`));
    }, timeoutMs);
  });
  try {
    return await Promise.race([task.promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

export async function extractTextFromPdf(
  bytes: Uint8Array,
  options: { open?: PdfOpener; timeoutMs?: number; grouped?: (n: number) => string } = {},
): Promise<string> {
  // pdf.js takes the buffer over to its worker: hand it a copy.
  const data = bytes.slice();
  const task = options.open ? options.open(data) : await openWithPdfJs(data);
  const doc = await openDocument(task, options.timeoutMs ?? PDF_OPEN_TIMEOUT_MS);
  // Pages are asked for a few at a time, so the worker never waits on a
  // round trip to the page; they are still taken in order.
  const pageCount = Math.min(doc.numPages, PDF_PAGE_LIMIT);
  const asked: Promise<string>[] = [];
  const ask = (n: number) => {
    if (n > pageCount || asked[n]) return;
    asked[n] = doc.getPage(n).then(async (page) => {
      try {
        return pageText((await page.getTextContent()).items);
      } finally {
        page.cleanup();
      }
    });
    // Pages asked for but never read (after a cut or a failure) must not
    // become unhandled rejections.
    asked[n].catch(() => {});
  };
  try {
    const pages: string[] = [];
    let taken = 0;
    let cut = false;
    for (let n = 1; n <= pageCount; n++) {
      for (let ahead = n; ahead < n + PAGES_AHEAD; ahead++) ask(ahead);
      const text = await asked[n]!;
      if (!text) continue;
      if (taken + text.length > PDF_TEXT_LIMIT) {
        // A page that ended right at the limit leaves no room (a negative
        // slice end would take nearly the whole next page).
        const room = PDF_TEXT_LIMIT - taken;
        if (room >= 0) pages.push(text.slice(0, room));
        cut = true;
        break;
      }
      pages.push(text);
      taken += text.length + 2;
    }
    const grouped = options.grouped ?? ((n: number) => n.toLocaleString('en-US'));
    let result = pages.join('\n\n');
    if (doc.numPages > PDF_PAGE_LIMIT) result += `\n\n[Extraction truncated at ${PDF_PAGE_LIMIT} pages; source PDF has more.]`;
    else if (cut) result += `\n\n[Extraction truncated at ${grouped(PDF_TEXT_LIMIT)} characters.]`;
    return result;
  } finally {
    // Pages still in flight end with the document.
    await Promise.allSettled(asked);
    await doc.destroy().catch(() => {});
  }
}
