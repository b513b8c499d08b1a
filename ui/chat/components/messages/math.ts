// Typesets TeX to HTML with KaTeX. The untrusted-input options are fixed here,
// in the one place that lets library HTML into the page.
import katex from 'katex';

const CACHE_LIMIT = 2000;
const cache = new Map<string, string | null>();

const OPTIONS = {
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
