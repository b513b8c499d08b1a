// The active conversation's messages, virtualized: only rows near the viewport
// are mounted. The list reads message ids only; each row selects its own
// message, so a streaming chunk re-renders just that row.
import { useVirtualizer, type Virtualizer } from '@tanstack/react-virtual';
import { memo, useEffect, useRef, type RefObject } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useChatStore } from '../../stores/chatStore';
import { MessageBubble } from './MessageBubble';

const NEAR_BOTTOM_PX = 120;
const ESTIMATED_ROW_PX = 96;
const OVERSCAN_ROWS = 6;

export function MessageList() {
  const ids = useChatStore(useShallow((s) => s.messages.map((m) => m.id)));
  const scrollRef = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: ids.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => ESTIMATED_ROW_PX,
    overscan: OVERSCAN_ROWS,
    getItemKey: (index) => ids[index] ?? index,
  });

  const virtualizerRef = useRef(virtualizer);
  virtualizerRef.current = virtualizer;
  useFollowEnd(scrollRef, virtualizerRef);

  return (
    <div ref={scrollRef} className="custom-scrollbar h-full overflow-y-auto" data-message-scroller="">
      <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((row) => (
          <div
            key={row.key}
            ref={virtualizer.measureElement}
            data-index={row.index}
            className="absolute top-0 left-0 w-full px-4 py-2"
            style={{ transform: `translateY(${row.start}px)` }}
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
      if (state.messages !== previous.messages) follow(state.messages.length > previous.messages.length);
    });
    return () => {
      unsubscribe();
      cancelAnimationFrame(frame);
    };
  }, [scrollRef, virtualizerRef]);
}
