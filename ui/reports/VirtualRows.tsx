// Table bodies of the logs render only the rows near the view: a log holds
// up to 2,000 rows and scrolls inside the page's own scroll area. The table's
// own boxes must not scroll (a sideways-scrolling box computes overflow-y
// "auto" as well, and would be taken for the scroll area).
import { measureElement, observeElementRect, useVirtualizer } from '@tanstack/react-virtual';
import { Fragment, useLayoutEffect, useRef, useState, type ReactNode } from 'react';

const WINDOW_RECT = { width: 1024, height: 900 };

export interface RowProps {
  ref: (el: Element | null) => void;
  'data-index': number;
}

function scrollParent(el: HTMLElement): HTMLElement {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const { overflowY } = getComputedStyle(p);
    if (overflowY === 'auto' || overflowY === 'scroll') return p;
  }
  return document.documentElement;
}

export function VirtualRows<T>(props: {
  rows: readonly T[];
  rowKey: (row: T, index: number) => string;
  estimate: number;
  columns: number;
  render: (row: T, rowProps: RowProps) => ReactNode;
}) {
  const body = useRef<HTMLTableSectionElement>(null);
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  const [margin, setMargin] = useState(0);
  // The rows above the table (a status line, say) can change: measured after every render.
  useLayoutEffect(() => {
    const el = body.current;
    if (!el) return;
    const parent = scrollParent(el);
    const offset = el.getBoundingClientRect().top - parent.getBoundingClientRect().top + parent.scrollTop;
    if (parent !== scroller) setScroller(parent);
    if (Math.abs(offset - margin) > 0.5) setMargin(offset);
  });
  const { rows, rowKey } = props;
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller,
    estimateSize: () => props.estimate,
    overscan: 12,
    scrollMargin: margin,
    getItemKey: (i) => rowKey(rows[i]!, i),
    // Before the first layout, and where nothing is laid out (page tests), a window's worth of rows.
    initialRect: WINDOW_RECT,
    observeElementRect: (instance, report) =>
      observeElementRect(instance, (rect) => report(rect.height > 0 ? rect : { ...rect, height: WINDOW_RECT.height })),
    measureElement: (el, entry, instance) => measureElement(el, entry, instance) || props.estimate,
  });
  const items = virtualizer.getVirtualItems();
  const top = items.length ? items[0]!.start - margin : 0;
  const bottom = items.length ? virtualizer.getTotalSize() - (items[items.length - 1]!.end - margin) : 0;
  return (
    <tbody ref={body}>
      {top > 0 && <tr aria-hidden style={{ height: top }}><td colSpan={props.columns} /></tr>}
      {items.map((item) => (
        <Fragment key={item.key}>{props.render(rows[item.index]!, { ref: virtualizer.measureElement, 'data-index': item.index })}</Fragment>
      ))}
      {bottom > 0 && <tr aria-hidden style={{ height: bottom }}><td colSpan={props.columns} /></tr>}
    </tbody>
  );
}
