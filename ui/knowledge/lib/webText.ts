// A fetched web page as plain text for the knowledge base.

/** Missing, text/…, or an XHTML, JSON or XML type. */
export function isTextualContentType(type: string | undefined): boolean {
  if (type === undefined) return true;
  const t = type.toLowerCase();
  return t.startsWith('text/') || t.includes('application/xhtml') || t.includes('application/json') || t.includes('application/xml');
}

/** Scripts and styles out, tags to blanks, five entities decoded (&amp; before &lt; and &gt;), white space collapsed. */
export function htmlToText(html: string): string {
  return html
    .replace(/<script\b[\s\S]*?<\/script>/gi, '')
    .replace(/<style\b[\s\S]*?<\/style>/gi, '')
    .replace(/<[^<>]*>/g, ' ')
    .replaceAll('&nbsp;', ' ')
    .replaceAll('&amp;', '&')
    .replaceAll('&lt;', '<')
    .replaceAll('&gt;', '>')
    .replace(/\s+/g, ' ')
    .trim();
}
