import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { INJECTION_ANSWER } from '../../../test/injection.fixture';
import { typeset } from './math';
import { MessageContent, renderMarkup } from './MessageContent';

vi.mock('./math', async (original) => {
  const math = await original<typeof import('./math')>();
  return { ...math, typeset: vi.fn(math.typeset) };
});

describe('MessageContent', () => {
  it('typesets display and inline math with KaTeX', () => {
    const { container } = render(<MessageContent text={'$$x^2$$\nso \\(y\\) too'} />);
    expect(container.querySelectorAll('.katex-display')).toHaveLength(1);
    expect(container.querySelectorAll('.katex')).toHaveLength(2);
  });

  it.each([
    ['display', '$$\\frac{1}{$$', '\\[\\frac{1}{\\]'],
    ['inline', 'a \\(\\badcommand{\\) b', '\\(\\badcommand{\\)'],
  ])('a malformed %s formula shows its source as code', (_, text, source) => {
    render(<MessageContent text={text} />);
    expect(screen.getByText(source).tagName).toBe('CODE');
  });

  it('renders headings, bold and code blocks as elements', () => {
    render(<MessageContent text={'## Title ##\n**bold** text\n```py\nprint(1)\n```'} />);
    expect(screen.getByRole('heading', { level: 2, name: 'Title' })).toBeInTheDocument();
    expect(screen.getByText('bold').tagName).toBe('STRONG');
    expect(screen.getByText('py')).toBeInTheDocument();
    expect(screen.getByText('print(1)').tagName).toBe('CODE');
  });

  it('shows a failed tool block with its raw body when expanded', () => {
    render(<MessageContent text={'```tool:search:error\nnot json\n```'} />);
    expect(screen.getByText('feilet')).toBeInTheDocument();
    expect(screen.getByText('search')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button'));
    expect(screen.getByText('not json')).toBeInTheDocument();
  });

  it('shows a tool block’s args and text output when expanded', () => {
    render(<MessageContent text={'```tool:read\n{"args":{"path":"a.txt"},"output":"line one"}\n```'} />);
    expect(screen.getByText('verktøy')).toBeInTheDocument();
    expect(screen.getByText('{"path":"a.txt"}')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button'));
    expect(screen.getByText('Args')).toBeInTheDocument();
    expect(screen.getByText('line one')).toBeInTheDocument();
  });

  it('caches the rendered elements of finished text, not of live text', () => {
    const text = 'cached **once**';
    expect(renderMarkup(text)).toBe(renderMarkup(text));
    const live = 'live text';
    expect(renderMarkup(live, false)).not.toBe(renderMarkup(live, false));
  });

  it('a chunk of live text re-renders only the block it changed', () => {
    const { container, rerender } = render(<MessageContent live text={'$$x^2$$\n```js\na()\n```\nso far'} />);
    vi.mocked(typeset).mockClear();
    rerender(<MessageContent live text={'$$x^2$$\n```js\na()\n```\nso far, more \\(y\\)'} />);
    expect(container.textContent).toContain('so far, more');
    // Only the new inline formula of the changed paragraph was typeset.
    expect(vi.mocked(typeset).mock.calls).toEqual([['y', false]]);
  });

  // The longer answer's blocks sit in groups that out of view are skipped.
  it.each([
    [4_000, ''],
    [25_000, ' and some words'.repeat(10)],
  ])('keeps the elements of unchanged paragraphs while an answer of about %i characters streams and when it ends', (size, filler) => {
    const paragraphs = Array.from({ length: 150 }, (_, i) => `Paragraph ${i} with \\(x_{${i}}\\)${filler}.`).join('\n\n');
    expect(Math.abs(paragraphs.length - size)).toBeLessThan(size / 5);
    const { container, rerender } = render(<MessageContent live text={paragraphs + '\n\nTail'} />);
    const first = container.querySelector('p');
    const hundredth = container.querySelectorAll('p')[100];
    rerender(<MessageContent live text={paragraphs + '\n\nTail grows'} />);
    rerender(<MessageContent text={paragraphs + '\n\nTail grows.'} />);
    const shown = container.querySelectorAll('p');
    expect(shown).toHaveLength(151);
    expect(shown[0]).toBe(first);
    expect(shown[100]).toBe(hundredth);
    expect(shown[150]!.textContent).toBe('Tail grows.');
    expect(container.querySelector('[class*="content-visibility"]') !== null).toBe(size > 10_000);
  });

  it('renders the injection fixture inert', () => {
    const w = window as unknown as { __pwned?: number };
    delete w.__pwned;
    const { container } = render(<MessageContent text={INJECTION_ANSWER} />);
    for (const button of container.querySelectorAll('button')) fireEvent.click(button);
    for (const el of container.querySelectorAll('*')) {
      fireEvent.error(el);
      fireEvent.mouseOver(el);
    }
    expect(container.querySelector('img, script, iframe, a, b[onmouseover]')).toBeNull();
    // A formula's accessible name is its source, as text: the one place the payload may stand.
    const attributes = [...container.querySelectorAll('*')].flatMap((el) =>
      [...el.attributes].filter((a) => a.name !== 'aria-label').map((a) => `${a.name}=${a.value}`),
    );
    expect(attributes.filter((a) => /^on|javascript:/i.test(a))).toEqual([]);
    expect(w.__pwned).toBeUndefined();
    // The hostile markup is still visible, as text.
    expect(container.textContent).toContain('<img src=x onerror="window.__pwned=1">');
  });
});
