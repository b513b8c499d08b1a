// Renders message text through the fixed markup subset as React elements.
// Text never becomes HTML; KaTeX's output is the only library HTML let in.
import 'katex/dist/katex.min.css';
import { memo, useMemo, useRef, type ReactNode } from 'react';
import { parseMarkup, parseMarkupLive, type BlockNode, type InlineNode, type MarkupParse } from './markup';
import { typeset } from './math';
import { ToolCallBlock } from './ToolCallBlock';

const CACHE_LIMIT = 400;
const rendered = new Map<string, ReactNode>();

/** The rendered elements of a text, cached so a bubble scrolled back into view is not parsed again. */
export function renderMarkup(text: string, cache = true): ReactNode {
  const hit = rendered.get(text);
  if (hit !== undefined) return hit;
  const node = renderGroups(parseMarkup(text), text.length > LONG_TEXT);
  if (cache) {
    rendered.set(text, node);
    if (rendered.size > CACHE_LIMIT) rendered.delete(rendered.keys().next().value as string);
  }
  return node;
}

/**
 * `live` marks text that is still streaming: its passing states are not worth
 * caching and would push finished messages out. Each chunk re-parses only the
 * unfinished tail, and the blocks are memoized, so a chunk re-renders only the
 * blocks it changed (the last ones).
 */
export function MessageContent({ text, live = false }: { text: string; live?: boolean }) {
  const parsed = useRef<MarkupParse | null>(null);
  const node = useMemo(() => {
    if (!live) {
      parsed.current = null;
      return renderMarkup(text);
    }
    parsed.current = parseMarkupLive(parsed.current, text);
    return renderGroups(parsed.current.blocks, text.length > LONG_TEXT);
  }, [text, live]);
  return <div className="min-w-0 break-words">{node}</div>;
}

/**
 * In a long answer, groups of blocks out of view are neither laid out nor
 * painted, so a 1 MB answer opens in the time of what shows. The skipping is
 * per group, not per block: the engine re-checks every skipped element on
 * each frame, and thousands of them made each frame of a growing answer cost
 * more than a tenth of a second. A group keeps its last laid-out size while
 * skipped; a new one stands in at about a line, so it cannot push what is in
 * view out of it before its first layout.
 */
const LONG_TEXT = 10_000;
const SKIP_UNSEEN = '[content-visibility:auto] [contain-intrinsic-size:auto_2.5rem]';

const GROUP = 16;

/**
 * Blocks in groups of 16: settled blocks keep their objects from chunk to
 * chunk, so all groups but the last skip rendering on one identity check each.
 */
function renderGroups(blocks: BlockNode[], skipUnseen: boolean): ReactNode {
  const groups: ReactNode[] = [];
  for (let start = 0; start < blocks.length; start += GROUP) {
    groups.push(<BlockGroup key={start} start={start} blocks={blocks.slice(start, start + GROUP)} skipUnseen={skipUnseen} />);
  }
  return groups;
}

const BlockGroup = memo(
  function BlockGroup({ start, blocks, skipUnseen }: { start: number; blocks: BlockNode[]; skipUnseen: boolean }) {
    // A box even when not skipping, so an answer growing past the long mark keeps its elements.
    return <div className={skipUnseen ? SKIP_UNSEEN : undefined}>{blocks.map((block, i) => <Block key={start + i} block={block} />)}</div>;
  },
  (a, b) =>
    a.start === b.start &&
    a.skipUnseen === b.skipUnseen &&
    a.blocks.length === b.blocks.length &&
    a.blocks.every((block, i) => block === b.blocks[i]),
);

// Finished and live text render the same elements, so the switch at the end
// of a stream re-renders no block whose content stayed the same.
const Block = memo(
  function Block({ block }: { block: BlockNode }) {
    return renderBlock(block, 0);
  },
  (a, b) => sameBlock(a.block, b.block),
);

export function sameBlock(a: BlockNode, b: BlockNode): boolean {
  if (a === b) return true;
  switch (a.kind) {
    case 'tool':
    case 'code':
      return b.kind === a.kind && a.info === b.info && a.body === b.body;
    case 'displayMath':
      return b.kind === a.kind && a.tex === b.tex;
    case 'heading':
      return b.kind === a.kind && a.level === b.level && a.text === b.text;
    case 'prose':
      return (
        b.kind === 'prose' &&
        a.inline.length === b.inline.length &&
        a.inline.every((n, i) => {
          const m = b.inline[i]!;
          return n.kind === m.kind && (n.kind === 'math' ? n.tex === (m as typeof n).tex : n.text === (m as typeof n).text);
        })
      );
  }
}

const HEADING_CLASS = [
  '',
  'text-lg font-bold',
  'text-base font-bold',
  'mt-2 text-sm font-semibold',
  'mt-2 text-sm font-semibold',
  'text-sm font-semibold',
  'text-sm font-semibold',
];

function renderBlock(block: BlockNode, key: number): ReactNode {
  switch (block.kind) {
    case 'tool':
      return <ToolCallBlock key={key} info={block.info} body={block.body} />;
    case 'code':
      return (
        <div key={key} className="my-2 overflow-hidden rounded-md border border-vanto-light-border dark:border-vanto-dark-border">
          {block.info !== '' && (
            <div className="border-b border-inherit px-2 py-0.5 font-mono text-xs text-vanto-light-muted dark:text-vanto-dark-muted">
              {block.info}
            </div>
          )}
          <pre className="overflow-x-auto px-2 py-1 font-mono text-xs">
            <code>{block.body}</code>
          </pre>
        </div>
      );
    case 'displayMath':
      return <Formula key={key} tex={block.tex} display />;
    case 'heading': {
      const Tag = `h${block.level}` as 'h1';
      return (
        <Tag key={key} className={HEADING_CLASS[block.level]}>
          {block.text}
        </Tag>
      );
    }
    case 'prose':
      return (
        <p key={key} className="whitespace-pre-wrap">
          {block.inline.map(renderInline)}
        </p>
      );
  }
}

function renderInline(node: InlineNode, key: number): ReactNode {
  switch (node.kind) {
    case 'text':
      return node.text;
    case 'bold':
      return <strong key={key}>{node.text}</strong>;
    case 'math':
      return <Formula key={key} tex={node.tex} display={false} />;
  }
}

const Formula = memo(function Formula({ tex, display }: { tex: string; display: boolean }) {
  const html = typeset(tex, display);
  if (html === null) {
    // The source stays readable when it cannot be typeset.
    const source = display ? `\\[${tex}\\]` : `\\(${tex}\\)`;
    return display ? (
      <pre className="my-1 overflow-x-auto font-mono text-xs">
        <code>{source}</code>
      </pre>
    ) : (
      <code className="font-mono text-xs">{source}</code>
    );
  }
  const Tag = display ? 'div' : 'span';
  return (
    <Tag role="math" aria-label={tex} className={display ? 'my-1 overflow-x-auto' : undefined} dangerouslySetInnerHTML={{ __html: html }} />
  );
});
