// The active conversation's messages, virtualized: only rows near the viewport
// are mounted. The list follows only the shape of the message list (its length
// and ends), which a streaming chunk leaves alone; each row selects its own
// message, so a chunk re-renders just that row and costs O(1) here.
import { measureElement as measureNow, useVirtualizer, type Virtualizer } from '@tanstack/react-virtual';
import { memo, useCallback, useEffect, useMemo, useRef, type RefObject } from 'react';
import type { ChatMessage } from '../../../data/chatRecords';
import { moduleState } from '../../../shared/state/moduleState';
import { useChatStore } from '../../stores/chatStore';
import { MessageBubble } from './MessageBubble';

const NEAR_BOTTOM_PX = 120;
const OVERSCAN_ROWS = 2;

const MIN_ROW_PX = 56;
const LINE_PX = 20;
const CHARS_PER_LINE = 110;
const BLOCK_PX = 40;

/** A row's height guessed from its text: lines, display formulas and code blocks. */
function estimateRowHeight(content: string): number {
  let lines = 0;
  for (const line of content.split('\n')) lines += Math.max(1, Math.ceil(line.length / CHARS_PER_LINE));
  const count = (pattern: RegExp) => content.match(pattern)?.length ?? 0;
  const blocks = Math.floor(count(/\$\$/g) / 2) + Math.floor(count(/```/g) / 2) + count(/\\\[/g);
  return MIN_ROW_PX + lines * LINE_PX + blocks * BLOCK_PX;
}

const KEPT_HEIGHTS = 5000;

/**
 * Rows' measured heights by message id, kept across lists: a conversation
 * opened again, or its older rows arriving, starts from what was measured.
 */
const heights = moduleState('chat.rowHeights', () => ({ byId: new Map<string, number>() }));

function keepHeight(id: string, px: number): void {
  const { byId } = heights.getState();
  byId.delete(id);
  byId.set(id, px);
  if (byId.size > KEPT_HEIGHTS) byId.delete(byId.keys().next().value as string);
}

/**
 * A row's size. Measured as it attaches, every new row would force a layout of
 * its own; the resize observer reports them all after the frame's one layout,
 * so until then a row keeps what is known (or estimated) of it.
 */
function measureRow(el: Element, entry: ResizeObserverEntry | undefined, v: Virtualizer<HTMLDivElement, Element>): number {
  const index = v.indexFromElement(el);
  if (entry || typeof ResizeObserver === 'undefined') {
    const px = measureNow(el, entry, v);
    const key = v.options.getItemKey(index);
    if (typeof key === 'string' && px > 0) keepHeight(key, px);
    return px;
  }
  return v.itemSizeCache.get(v.options.getItemKey(index)) ?? v.options.estimateSize(index);
}

/** Changes when messages are added, removed or replaced, not when one's content changes. */
const listShape = (messages: readonly ChatMessage[]) =>
  `${messages.length}|${messages[0]?.id ?? ''}|${messages[messages.length - 1]?.id ?? ''}`;

export function MessageList() {
  const shape = useChatStore((s) => listShape(s.messages));
  // Read from the store only when the list's shape changes, not on every streamed chunk.
  const ids = useMemo(() => useChatStore.getState().messages.map((m) => m.id), [shape]);
  const conversationId = useChatStore((s) => s.activeConversationId);
  // A conversation opens at its end: a fresh list for each opened conversation
  // starts there, so the rows at its top are never rendered just to be left.
  return <MessageRows key={`${conversationId}:${ids.length > 0}`} ids={ids} />;
}

function MessageRows({ ids }: { ids: string[] }) {
  const scrollRef = useRef<HTMLDivElement>(null);
  // Close estimates (or the heights measured before) keep the first render to the rows that will fit.
  const estimates = useMemo(() => {
    const { byId } = heights.getState();
    return useChatStore.getState().messages.map((m) => byId.get(m.id) ?? estimateRowHeight(m.content));
  }, [ids]);
  const virtualizer = useVirtualizer({
    count: ids.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: (index) => estimates[index] ?? MIN_ROW_PX,
    overscan: OVERSCAN_ROWS,
    getItemKey: (index) => ids[index] ?? index,
    initialOffset: () => estimates.reduce((sum, h) => sum + h, 0),
    measureElement: measureRow,
    // Older rows arriving above keep the rows in view where they are.
    anchorTo: 'end',
  });

  const virtualizerRef = useRef(virtualizer);
  virtualizerRef.current = virtualizer;
  useFollowEnd(scrollRef, virtualizerRef);

  const attach = useCallback((el: HTMLDivElement | null) => {
    scrollRef.current = el;
    // Before the virtualizer reads the offset: start at the end, where it rendered.
    if (el) el.scrollTop = el.scrollHeight;
  }, []);

  return (
    <div ref={attach} className="custom-scrollbar h-full overflow-y-auto" data-message-scroller="">
      <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((row) => (
          <div
            key={row.key}
            ref={virtualizer.measureElement}
            data-index={row.index}
            className="absolute top-0 left-0 w-full px-4 py-2"
            // A growing answer re-lays out its own row, not the list.
            style={{ transform: `translateY(${row.start}px)`, contain: 'layout style' }}
          >
            <MessageRow id={ids[row.index]!} index={row.index} />
          </div>
        ))}
      </div>
    </div>
  );
}

const MessageRow = memo(function MessageRow({ id, index }: { id: string; index: number }) {
  const message = useChatStore((s) => {
    const at = s.messages[index];
    return at?.id === id ? at : s.messages.find((m) => m.id === id);
  });
  return message ? <MessageBubble message={message} /> : null;
});

/**
 * After every change of the message list: when the list grew, or the view is
 * within 120 px of its end, scroll to the end on the next frame (smoothly for
 * a new message). Scrolled further up while an answer streams, it stays put.
 */
function useFollowEnd(
  scrollRef: RefObject<HTMLDivElement | null>,
  virtualizerRef: RefObject<Virtualizer<HTMLDivElement, Element>>,
) {
  useEffect(() => {
    let frame = 0;
    const follow = (grew: boolean) => {
      const el = scrollRef.current;
      if (!el) return;
      const nearEnd = el.scrollHeight - el.scrollTop - el.clientHeight < NEAR_BOTTOM_PX;
      if (!grew && !nearEnd) return;
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        // The virtualizer keeps correcting until the measured last row sits at the end.
        const count = useChatStore.getState().messages.length;
        if (count > 0) virtualizerRef.current.scrollToIndex(count - 1, { align: 'end', behavior: grew ? 'smooth' : 'auto' });
      });
    };
    // Opening the view with messages counts as the list growing from none.
    if (useChatStore.getState().messages.length > 0) follow(true);
    const unsubscribe = useChatStore.subscribe((state, previous) => {
      if (state.messages === previous.messages) return;
      // Older rows put in above are no new message to scroll to.
      const last = (list: readonly ChatMessage[]) => list[list.length - 1]?.id;
      follow(state.messages.length > previous.messages.length && last(state.messages) !== last(previous.messages));
    });
    return () => {
      unsubscribe();
      cancelAnimationFrame(frame);
    };
  }, [scrollRef, virtualizerRef]);
}
