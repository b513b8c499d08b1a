import { act, render, screen } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../../data/settings/settingsStore';
import { INITIAL_CHAT_STATE, useChatStore } from '../../stores/chatStore';
import { useStreamingStore } from '../../stores/streamingStore';
import { MessageList } from './MessageList';
import { answer, question } from '../../../test/testMessages';

// Counts renders per text, so a test can see which bubbles re-rendered.
const renders = vi.hoisted(() => new Map<string, number>());
vi.mock('./MessageContent', () => ({
  MessageContent: ({ text }: { text: string }) => {
    renders.set(text, (renders.get(text) ?? 0) + 1);
    return <p>{text}</p>;
  },
}));

const VIEWPORT_PX = 600;
const ROW_PX = 100;
const offsetHeight = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'offsetHeight')!;
const clientHeight = Object.getOwnPropertyDescriptor(Element.prototype, 'clientHeight')!;
const scrollHeight = Object.getOwnPropertyDescriptor(Element.prototype, 'scrollHeight')!;
let scrollTo: ReturnType<typeof vi.fn>;

beforeAll(() => {
  // jsdom has no layout: the scroller is 600 px high and every row 100 px.
  Object.defineProperty(HTMLElement.prototype, 'offsetHeight', { configurable: true, get: () => ROW_PX });
  Object.defineProperty(Element.prototype, 'clientHeight', {
    configurable: true,
    get(this: Element) {
      return this.hasAttribute('data-message-scroller') ? VIEWPORT_PX : 0;
    },
  });
  // The scroller's content is as high as the virtualizer's total size.
  Object.defineProperty(Element.prototype, 'scrollHeight', {
    configurable: true,
    get(this: Element) {
      const content = this.hasAttribute('data-message-scroller') ? (this.firstElementChild as HTMLElement | null) : null;
      return content ? parseFloat(content.style.height) || 0 : 0;
    },
  });
});
afterAll(() => {
  Object.defineProperty(HTMLElement.prototype, 'offsetHeight', offsetHeight);
  Object.defineProperty(Element.prototype, 'clientHeight', clientHeight);
  Object.defineProperty(Element.prototype, 'scrollHeight', scrollHeight);
});
beforeEach(() => {
  // Scrolling lands at once and is announced, so the virtualizer sees its target reached.
  scrollTo = vi.fn(function (this: HTMLElement, options: ScrollToOptions) {
    this.scrollTop = options.top ?? this.scrollTop;
    this.dispatchEvent(new Event('scroll'));
  });
  HTMLElement.prototype.scrollTo = scrollTo as unknown as HTMLElement['scrollTo'];
  renders.clear();
});
afterEach(() => {
  useChatStore.setState(INITIAL_CHAT_STATE);
  useSettingsStore.setState(DEFAULT_SETTINGS);
  useStreamingStore.setState({ messageId: null });
});

const conversation = (n: number) =>
  Array.from({ length: n }, (_, i) =>
    i % 2 === 0 ? question({ id: `m${i}`, content: `question ${i}` }) : answer({ id: `m${i}`, content: `answer ${i}` }),
  );
const nextFrame = () => act(() => new Promise<void>((r) => requestAnimationFrame(() => r())));
const settle = async () => {
  for (let i = 0; i < 8; i++) await nextFrame();
};

/** Gives the scroller a layout: content height and how far up from the end it is scrolled. */
function layout(scroller: HTMLElement, { height, fromEnd }: { height: number; fromEnd: number }) {
  Object.defineProperty(scroller, 'scrollHeight', { configurable: true, value: height });
  Object.defineProperty(scroller, 'clientHeight', { configurable: true, value: VIEWPORT_PX });
  scroller.scrollTop = height - VIEWPORT_PX - fromEnd;
  scroller.dispatchEvent(new Event('scroll'));
}

describe('MessageList', () => {
  it('renders every message in list order when the list is short', () => {
    useChatStore.setState({ messages: conversation(4) });
    render(<MessageList />);
    expect(screen.getAllByText(/^(question|answer) \d$/).map((p) => p.textContent)).toEqual([
      'question 0',
      'answer 1',
      'question 2',
      'answer 3',
    ]);
  });

  it('mounts only the rows near the viewport of a 2,000-message conversation', () => {
    useChatStore.setState({ messages: conversation(2000) });
    const { container } = render(<MessageList />);
    const rows = container.querySelectorAll('[data-index]').length;
    expect(rows).toBeGreaterThan(0);
    expect(rows).toBeLessThan(30);
  });

  it('opening a conversation renders rows at its end only, never its first rows', async () => {
    const { container } = render(<MessageList />);
    act(() => useChatStore.setState({ activeConversationId: 'c1', messages: conversation(2000) }));
    await settle();
    expect(renders.has('question 0')).toBe(false);
    const indexes = [...container.querySelectorAll('[data-index]')].map((e) => Number(e.getAttribute('data-index')));
    expect(Math.min(...indexes)).toBeGreaterThan(1900);
  });

  it('a streaming chunk re-renders only the streaming bubble', () => {
    const messages = [...conversation(4), answer({ id: 'live', content: 'partial' })];
    useChatStore.setState({ messages });
    useStreamingStore.setState({ messageId: 'live' });
    render(<MessageList />);
    const before = new Map(renders);
    act(() => useChatStore.getState().updateMessageContent('live', ' more'));
    expect(screen.getByText('partial more')).toBeInTheDocument();
    for (const text of ['question 0', 'answer 1', 'question 2', 'answer 3']) {
      expect(renders.get(text), text).toBe(before.get(text));
    }
  });

  it('shows the typing indicator only for the answer streaming now', () => {
    useChatStore.setState({ messages: [answer({ id: 'old', content: '' }), question({ id: 'q' }), answer({ id: 'new', content: '' })] });
    useStreamingStore.setState({ messageId: 'new' });
    const { container } = render(<MessageList />);
    const indicators = screen.getAllByRole('status');
    expect(indicators).toHaveLength(1);
    expect(container.querySelector('[data-index="2"]')).toContainElement(indicators[0]!);
  });

  describe('scrolling', () => {
    function mount() {
      useChatStore.setState({ messages: conversation(10) });
      const { container } = render(<MessageList />);
      return container.querySelector<HTMLElement>('[data-message-scroller]')!;
    }

    it('opens at the end', async () => {
      mount();
      await nextFrame();
      expect(scrollTo).toHaveBeenCalledWith({ top: expect.any(Number), behavior: 'smooth' });
    });

    it.each([
      ['a new message, scrolled far up', 2000, 'add', 'smooth'],
      ['a chunk within 120 px of the end', 119, 'chunk', 'auto'],
      ['a chunk 500 px up', 500, 'chunk', null],
      ['a chunk exactly 120 px up', 120, 'chunk', null],
    ] as const)('%s', async (_, fromEnd, change, behavior) => {
      const scroller = mount();
      await settle();
      scrollTo.mockClear();
      layout(scroller, { height: 5000, fromEnd });
      act(() => {
        if (change === 'add') void useChatStore.getState().setMessages([...useChatStore.getState().messages, answer({ id: 'x' })]);
        else useChatStore.getState().updateMessageContent('m9', ' more');
      });
      await settle();
      if (behavior === null) expect(scrollTo).not.toHaveBeenCalled();
      else expect(scrollTo.mock.calls[0]).toEqual([{ top: expect.any(Number), behavior }]);
    });

    it('a pending scroll is replaced by the newer one', async () => {
      const scroller = mount();
      await settle();
      scrollTo.mockClear();
      layout(scroller, { height: 5000, fromEnd: 0 });
      act(() => {
        useChatStore.getState().setMessages([...useChatStore.getState().messages, answer({ id: 'x' })]);
        useChatStore.getState().updateMessageContent('x', ' more');
      });
      await nextFrame();
      expect(scrollTo).toHaveBeenCalled();
      expect(scrollTo.mock.calls.map(([options]) => options.behavior)).not.toContain('smooth');
    });
  });
});
