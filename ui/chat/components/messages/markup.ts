// Parses message text into the small fixed markup subset the view renders.
// Nothing here produces HTML: the renderer turns these nodes into React elements.

export type InlineNode =
  | { kind: 'text'; text: string }
  | { kind: 'bold'; text: string }
  | { kind: 'math'; tex: string };

export type BlockNode =
  | { kind: 'code'; info: string; body: string }
  | { kind: 'tool'; info: string; body: string }
  | { kind: 'displayMath'; tex: string }
  | { kind: 'heading'; level: number; text: string }
  | { kind: 'prose'; inline: InlineNode[] };

const FENCE = /```([^\n]*)\n?([\s\S]*?)```/g;
const DISPLAY_MATH = /\$\$([\s\S]+?)\$\$|\\\[([\s\S]+?)\\\]/g;
const HEADING = /^(#{1,6})[ \t]+(.*)$/;
const INLINE = /\*\*([^*]+)\*\*|\\\(([\s\S]+?)\\\)/g;

export function parseMarkup(text: string): BlockNode[] {
  const blocks: BlockNode[] = [];
  let last = 0;
  for (const m of text.matchAll(FENCE)) {
    parseProse(text.slice(last, m.index), blocks);
    const info = m[1] ?? '';
    const body = m[2] ?? '';
    if (info.trim().startsWith('tool:')) blocks.push({ kind: 'tool', info: info.trim(), body });
    else blocks.push({ kind: 'code', info: info.trim(), body: body.trimEnd() });
    last = m.index + m[0].length;
  }
  parseProse(text.slice(last), blocks);
  return blocks;
}

function parseProse(text: string, out: BlockNode[]): void {
  let last = 0;
  for (const m of text.matchAll(DISPLAY_MATH)) {
    parseLines(text.slice(last, m.index), out);
    out.push({ kind: 'displayMath', tex: (m[1] ?? m[2] ?? '').trim() });
    last = m.index + m[0].length;
  }
  parseLines(text.slice(last), out);
}

function parseLines(text: string, out: BlockNode[]): void {
  let run: string[] = [];
  const flush = () => {
    // Blank lines at the edges of a run only come from the blocks around it.
    while (run.length > 0 && run[0]!.trim() === '') run.shift();
    while (run.length > 0 && run[run.length - 1]!.trim() === '') run.pop();
    if (run.length > 0) out.push({ kind: 'prose', inline: parseInline(run.join('\n')) });
    run = [];
  };
  for (const line of text.split('\n')) {
    const heading = headingOf(line);
    if (heading) {
      flush();
      out.push(heading);
    } else {
      run.push(line);
    }
  }
  flush();
}

function headingOf(line: string): BlockNode | null {
  const m = HEADING.exec(line);
  if (!m) return null;
  const text = (m[2] ?? '').replace(/[\s#]+$/, '');
  return text === '' ? null : { kind: 'heading', level: m[1]!.length, text };
}

export function parseInline(text: string): InlineNode[] {
  const nodes: InlineNode[] = [];
  let last = 0;
  for (const m of text.matchAll(INLINE)) {
    if (m.index > last) nodes.push({ kind: 'text', text: text.slice(last, m.index) });
    if (m[1] !== undefined) nodes.push({ kind: 'bold', text: m[1] });
    else nodes.push({ kind: 'math', tex: (m[2] ?? '').trim() });
    last = m.index + m[0].length;
  }
  if (last < text.length) nodes.push({ kind: 'text', text: text.slice(last) });
  return nodes;
}
