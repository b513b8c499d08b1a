// Removes the gateway's marker lines from an answer before it is shown or stored.

const MARKER_LINE = /^[ \t]*\[(?:CTX|FACTS|ROUTE|CACHE|MEMORY|RECALL)\][^\n]*(?:\n|$)/gm;

const MARKERS = ['[CTX]', '[FACTS]', '[ROUTE]', '[CACHE]', '[MEMORY]', '[RECALL]'];

export function stripOrvexTags(text: string): string {
  // A plain substring search is far quicker than trying the pattern at every
  // line of a long answer, which happens on each streamed chunk.
  const marked = MARKERS.some((m) => text.includes(m));
  return (marked ? text.replace(MARKER_LINE, '') : text).replace(/\n{3,}/g, '\n\n').trim();
}
