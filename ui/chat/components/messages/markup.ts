// Parses message text into the small fixed markup subset the view renders.
// Nothing here produces HTML: the renderer turns these nodes into React elements.
//
// The scan is hand-written and linear: answers can be megabytes long, and
// every opener that finds no closer ends the search for its kind, because a
// later opener of the same kind cannot find one either.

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

/**
 * A parse that the same text with more appended can resume: the first
 * `settled` blocks, which come from the text before `settledAt`, stay as they
 * are whatever is appended.
 */
export interface MarkupParse {
  text: string;
  blocks: BlockNode[];
  settled: number;
  settledAt: number;
}

interface Scan {
  blocks: BlockNode[];
  /** Where each block's source starts. */
  starts: number[];
  /** Whether parsing afresh from the block's start gives the same blocks from there on. */
  resumable: boolean[];
  /** The first opener still waiting for its closer: text appended may close it. */
  open: number;
}

export function parseMarkup(text: string): BlockNode[] {
  return scan(text).blocks;
}

/**
 * Parses a streamed text, reusing the settled blocks of the previous parse
 * when the text only grew: each chunk re-parses only the unfinished tail.
 */
export function parseMarkupLive(prev: MarkupParse | null, text: string): MarkupParse {
  let base = 0;
  let kept: BlockNode[] = [];
  if (prev && prev.settledAt > 0 && text.length >= prev.text.length && text.startsWith(prev.text.slice(0, prev.settledAt))) {
    base = prev.settledAt;
    kept = prev.blocks.slice(0, prev.settled);
  }
  const tail = scan(base === 0 ? text : text.slice(base));
  let settled = 0;
  for (let k = tail.blocks.length - 1; k > 0; k--) {
    if (tail.resumable[k] && tail.starts[k]! < tail.open) {
      settled = k;
      break;
    }
  }
  return {
    text,
    blocks: kept.length === 0 ? tail.blocks : kept.concat(tail.blocks),
    settled: kept.length + settled,
    settledAt: settled === 0 ? base : base + tail.starts[settled]!,
  };
}

function scan(text: string): Scan {
  const out: Scan = { blocks: [], starts: [], resumable: [], open: Infinity };
  const ctx: Ctx = { text, out, find: finder(text), sealed: false };
  let last = 0;
  for (;;) {
    const p = ctx.find('```', last, text.length);
    if (p < 0) break;
    const fence = fenceAt(ctx, p);
    if (!fence) {
      out.open = Math.min(out.open, p);
      break;
    }
    // Text before a fence closed below its opening line no longer changes.
    ctx.sealed = fence.stable;
    prose(ctx, last, p);
    ctx.sealed = false;
    const info = fence.info.trim();
    push(out, info.startsWith('tool:') ? { kind: 'tool', info, body: fence.body } : { kind: 'code', info, body: fence.body.trimEnd() }, p, true);
    // A fence closed on its own opening line becomes a longer one once a later line closes it.
    if (!fence.stable) out.open = Math.min(out.open, p);
    last = fence.end;
  }
  prose(ctx, last, text.length);
  return out;
}

interface Ctx {
  text: string;
  out: Scan;
  find: (needle: string, from: number, to: number) => number;
  /** Set while the text being parsed cannot change: its open ends stay open. */
  sealed: boolean;
}

/**
 * `find(needle, from, to)`: the first `needle` at or after `from` that ends by
 * `to`, or -1. Each needle's last answer is kept: the parse moves forward, so
 * a needle's search never covers the same text twice.
 */
function finder(text: string): Ctx['find'] {
  const seen = new Map<string, { from: number; at: number }>();
  return (needle, from, to) => {
    let hit = seen.get(needle);
    if (!hit || from < hit.from || (hit.at >= 0 && hit.at < from)) {
      hit = { from, at: text.indexOf(needle, from) };
      seen.set(needle, hit);
    }
    return hit.at >= 0 && hit.at + needle.length <= to ? hit.at : -1;
  };
}

function pending(ctx: Ctx, p: number): void {
  if (!ctx.sealed) ctx.out.open = Math.min(ctx.out.open, p);
}

function push(out: Scan, block: BlockNode, start: number, resumable: boolean): void {
  out.blocks.push(block);
  out.starts.push(start);
  out.resumable.push(resumable);
}

/** "```info\nbody```": the info is the rest of the opening line; failing a closer below it, the last "```" on that line closes. */
function fenceAt(ctx: Ctx, p: number): { info: string; body: string; end: number; stable: boolean } | null {
  const { text } = ctx;
  const nl = text.indexOf('\n', p + 3);
  if (nl >= 0) {
    const close = ctx.find('```', nl + 1, text.length);
    if (close >= 0) return { info: text.slice(p + 3, nl), body: text.slice(nl + 1, close), end: close + 3, stable: true };
  }
  const eol = nl < 0 ? text.length : nl;
  const q = eol >= 3 ? text.lastIndexOf('```', eol - 3) : -1;
  if (q >= p + 3) return { info: text.slice(p + 3, q), body: '', end: q + 3, stable: false };
  return null;
}

/** Display math between "$$ $$" or "\[ \]", and the lines around it. */
function prose(ctx: Ctx, from: number, to: number): void {
  const { text, find } = ctx;
  let last = from;
  let dollar = -1;
  let bracket = -1;
  let dollars = true;
  let brackets = true;
  for (;;) {
    if (dollars && dollar < last) dollars = (dollar = find('$$', last, to)) >= 0;
    if (brackets && bracket < last) brackets = (bracket = find('\\[', last, to)) >= 0;
    if (!dollars && !brackets) break;
    const isDollar = dollars && (!brackets || dollar < bracket);
    const p = isDollar ? dollar : bracket;
    const close = find(isDollar ? '$$' : '\\]', p + 3, to);
    if (close < 0) {
      pending(ctx, p);
      if (isDollar) dollars = false;
      else brackets = false;
      continue;
    }
    lines(ctx, last, p);
    push(ctx.out, { kind: 'displayMath', tex: text.slice(p + 2, close).trim() }, p, true);
    last = close + 2;
  }
  lines(ctx, last, to);
}

const isBlank = (text: string, from: number, to: number) => text.slice(from, to).trim() === '';

/** A paragraph starting with one of these might still become a heading, a fence or display math. */
const UNSETTLED_START = '#$`\\';

/**
 * Headings, and runs of other lines between them. A run becomes one prose
 * block per paragraph (a paragraph keeps the blank lines after it), so that a
 * long answer is many small blocks rather than one huge one.
 */
function lines(ctx: Ctx, from: number, to: number): void {
  const { text, out } = ctx;
  // The run: from the start of its first non-blank line to the end of its last one.
  let runStart = -1;
  let runEnd = -1;
  let afterBlank = false;
  let breaks: number[] = [];
  const flush = () => {
    if (runStart >= 0) paragraphs(ctx, runStart, runEnd, breaks);
    runStart = -1;
    breaks = [];
    afterBlank = false;
  };
  let start = from;
  while (start <= to) {
    const nl = text.indexOf('\n', start);
    const end = nl < 0 || nl > to ? to : nl;
    const heading = headingOf(text, start, end);
    if (heading) {
      flush();
      // A heading on the text's last line may still change.
      push(out, heading, start, end < text.length);
    } else if (isBlank(text, start, end)) {
      afterBlank = runStart >= 0;
    } else {
      if (runStart < 0) runStart = start;
      else if (afterBlank) breaks.push(start);
      afterBlank = false;
      runEnd = end;
    }
    start = end + 1;
  }
  flush();
}

/** The run's prose blocks, split where a paragraph starts unless bold or math spans the break. */
function paragraphs(ctx: Ctx, from: number, to: number, breaks: number[]): void {
  const { text, out } = ctx;
  const { nodes, starts } = inlineNodes(ctx, from, to);
  let block: InlineNode[] = [];
  let blockStart = from;
  const emit = () => {
    if (block.length > 0) push(out, { kind: 'prose', inline: block }, blockStart, blockStart === from || !UNSETTLED_START.includes(text[blockStart]!));
    block = [];
  };
  let b = 0;
  for (let n = 0; n < nodes.length; n++) {
    let node = nodes[n]!;
    let nodeStart = starts[n]!;
    const nodeEnd = n + 1 < nodes.length ? starts[n + 1]! : to;
    for (; b < breaks.length && breaks[b]! < nodeEnd; b++) {
      const at = breaks[b]!;
      if (at < nodeStart || (at > nodeStart && node.kind !== 'text')) continue;
      if (at > nodeStart) {
        block.push({ kind: 'text', text: text.slice(nodeStart, at) });
        node = { kind: 'text', text: text.slice(at, nodeEnd) };
        nodeStart = at;
      }
      emit();
      blockStart = at;
    }
    block.push(node);
  }
  emit();
}

function headingOf(text: string, from: number, to: number): BlockNode | null {
  let h = from;
  while (h < to && h - from < 7 && text.charCodeAt(h) === 35 /* # */) h++;
  const level = h - from;
  if (level < 1 || level > 6) return null;
  let s = h;
  while (s < to && (text[s] === ' ' || text[s] === '\t')) s++;
  if (s === h) return null;
  const rest = text.slice(s, to);
  // Line and paragraph separators end a line, so such a line is no heading.
  if (/[\r\u2028\u2029]/.test(rest)) return null;
  let e = rest.length;
  while (e > 0 && (rest[e - 1] === '#' || /\s/.test(rest[e - 1]!))) e--;
  return e === 0 ? null : { kind: 'heading', level, text: rest.slice(0, e) };
}

export function parseInline(text: string): InlineNode[] {
  const out: Scan = { blocks: [], starts: [], resumable: [], open: Infinity };
  return inlineNodes({ text, out, find: finder(text), sealed: true }, 0, text.length).nodes;
}

/** Bold between "**" (no "*" inside) and inline math between "\( \)". */
function inlineNodes(ctx: Ctx, from: number, to: number): { nodes: InlineNode[]; starts: number[] } {
  const { text, find } = ctx;
  const nodes: InlineNode[] = [];
  const starts: number[] = [];
  const add = (node: InlineNode, at: number) => {
    nodes.push(node);
    starts.push(at);
  };
  let last = from;
  let i = from;
  let stars = -1;
  let paren = -1;
  let bolds = true;
  let parens = true;
  for (;;) {
    if (bolds && stars < i) bolds = (stars = find('**', i, to)) >= 0;
    if (parens && paren < i) parens = (paren = find('\\(', i, to)) >= 0;
    if (!bolds && !parens) break;
    if (bolds && (!parens || stars < paren)) {
      const p = stars;
      const j = find('*', p + 2, to);
      if (j > p + 2 && j + 1 < to && text[j + 1] === '*') {
        if (p > last) add({ kind: 'text', text: text.slice(last, p) }, last);
        add({ kind: 'bold', text: text.slice(p + 2, j) }, p);
        last = i = j + 2;
      } else {
        // Still open while no "*" follows, or the one found ends the text.
        if (j !== p + 2 && (j < 0 || j + 1 >= to)) pending(ctx, p);
        i = p + 1;
      }
      continue;
    }
    const p = paren;
    const close = find('\\)', p + 3, to);
    if (close < 0) {
      pending(ctx, p);
      parens = false;
      continue;
    }
    if (p > last) add({ kind: 'text', text: text.slice(last, p) }, last);
    add({ kind: 'math', tex: text.slice(p + 2, close).trim() }, p);
    last = i = close + 2;
  }
  if (last < to) add({ kind: 'text', text: text.slice(last, to) }, last);
  return { nodes, starts };
}
