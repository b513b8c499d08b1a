// Removes the gateway's marker lines from an answer before it is shown or stored.

const MARKER_LINE = /^[ \t]*\[(?:CTX|FACTS|ROUTE|CACHE|MEMORY|RECALL)\][^\n]*(?:\n|$)/gm;

export function stripOrvexTags(text: string): string {
  return text.replace(MARKER_LINE, '').replace(/\n{3,}/g, '\n\n').trim();
}
