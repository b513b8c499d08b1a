// Typesets TeX to HTML with KaTeX. The untrusted-input options are fixed here,
// in the one place that lets library HTML into the page.
import katex from 'katex';

const CACHE_LIMIT = 2000;
const cache = new Map<string, string | null>();

const OPTIONS = {
  // HTML only: the hidden MathML copy doubles the markup a long conversation
  // lays out; the formula's source is its accessible name instead.
  output: 'html',
  throwOnError: false,
  trust: false,
  maxSize: 10,
  maxExpand: 500,
  strict: 'ignore',
} as const;

/** KaTeX's HTML for a formula, or null when it cannot be typeset. */
export function typeset(tex: string, display: boolean): string | null {
  const key = (display ? 'D' : 'I') + tex;
  const hit = cache.get(key);
  if (hit !== undefined) {
    // Refresh recency so a visible conversation's formulas stay cached.
    cache.delete(key);
    cache.set(key, hit);
    return hit;
  }
  let html: string | null;
  try {
    html = katex.renderToString(tex, { ...OPTIONS, displayMode: display });
    // With throwOnError off, a parse error comes back as a marked span.
    if (html.includes('katex-error')) html = null;
  } catch {
    html = null;
  }
  cache.set(key, html);
  if (cache.size > CACHE_LIMIT) cache.delete(cache.keys().next().value as string);
  return html;
}

/**
 * The faces nearly every formula uses. Their rules block text until loaded,
 * so a conversation opened before they are in would wait for them to draw.
 */
const MATH_FONTS = ['1em KaTeX_Main', 'bold 1em KaTeX_Main', 'italic 1em KaTeX_Math', '1em KaTeX_Size1', '1em KaTeX_Size2'];

/**
 * Typesets a few formulas and loads the math fonts while the page is idle, so
 * that the first conversation opened does not pay for KaTeX's cold start.
 */
export function warmUpTypesetting(): void {
  if (typeof document !== 'undefined' && 'fonts' in document) {
    for (const font of MATH_FONTS) document.fonts.load(font).catch(() => undefined);
  }
  for (const [tex, display] of WARM_UP) {
    try {
      katex.renderToString(tex, { ...OPTIONS, displayMode: display });
    } catch {
      // Only a warm-up.
    }
  }
}

const WARM_UP: [string, boolean][] = [
  ['\\sum_{k=1}^{n} k^2 = \\frac{n(n+1)(2n+1)}{6}', false],
  ['\\int_0^{1} x^2\\,dx = \\tfrac{1}{3} \\approx 0.33', true],
  ['e^{i\\pi} + 1 = 0, \\sqrt{a^2+b^2}, \\alpha\\beta\\gamma, \\left(\\frac{x}{y}\\right)', false],
];
