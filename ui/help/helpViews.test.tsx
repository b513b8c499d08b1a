import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { installDataHost, type DataHost } from '../test/dataHost';
import { getDb } from '../data/db/database';
import { useDisplayPrefs } from '../shared/display/displayPrefs';
import { DemoMessagesView } from './DemoMessagesView';
import { HelpView, SEARCH_DELAY_MS } from './HelpView';

let data: DataHost;
beforeEach(async () => {
  data = installDataHost();
  await getDb();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  useDisplayPrefs.setState({ language: 'en' });
  data.sqlite.close();
});

function Where() {
  return <output data-testid="path">{useLocation().pathname}</output>;
}

async function openHelp(path = '/help') {
  render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/help" element={<HelpView />} />
      </Routes>
    </MemoryRouter>,
  );
  await screen.findByRole('button', { name: 'All categories' });
}

const articleTitles = () =>
  screen.queryAllByRole('button', { expanded: false }).map((b) => b.textContent ?? '').filter((t) => t !== '');

describe('help centre', () => {
  it('groups the articles by category; a chip shows one category, and stays applied while searching', async () => {
    await openHelp();
    expect(screen.getByRole('heading', { name: 'Quick chat' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Lab' }));
    expect(articleTitles().filter((t) => !t.endsWith('?'))).toEqual(['Scalability testing', 'Recall accuracy testing']);

    // A query that only matches chat articles and no question leaves nothing under the lab filter.
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'Shift+Enter' } });
    expect(await screen.findByText('No articles match your search.')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'All categories' })).toBeNull();
  });

  it('searches a moment after the last keystroke, and clearing the field brings everything back', async () => {
    await openHelp();
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const field = screen.getByRole('searchbox');
    fireEvent.change(field, { target: { value: 'quick' } });
    fireEvent.change(field, { target: { value: 'quickchat' } });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS + 50);
    });
    await waitFor(() => expect(articleTitles()).toContain('QuickChat not appearing'));
    expect(articleTitles()).toContain('Using QuickChat (Alt+L)');
    expect(articleTitles()).not.toContain('Slow responses');
    fireEvent.change(field, { target: { value: '' } });
    await waitFor(() => expect(articleTitles()).toContain('Slow responses'));
  });

  it('opens an article to show its text, and follows the language', async () => {
    await openHelp();
    fireEvent.click(screen.getByRole('button', { name: /Connection issues/ }));
    expect(screen.getByText(/The dot in the footer shows/)).toBeInTheDocument();
    act(() => useDisplayPrefs.setState({ language: 'nb' }));
    expect(await screen.findByRole('button', { name: /Tilkoblingsproblemer/ })).toBeInTheDocument();
    expect(screen.getByRole('heading', { name: 'Hurtigtaster' })).toBeInTheDocument();
  });

  it('scrolls to the shortcut panel named by the address once loaded', async () => {
    const scrolled = vi.fn();
    const original = Element.prototype.scrollIntoView;
    Element.prototype.scrollIntoView = scrolled;
    onTestFinished(() => {
      Element.prototype.scrollIntoView = original;
    });
    await openHelp('/help#shortcuts');
    await waitFor(() => expect(scrolled).toHaveBeenCalledWith({ behavior: 'smooth', block: 'start' }));
    expect(scrolled.mock.contexts[0]).toBe(document.getElementById('shortcuts'));
    expect(within(document.getElementById('shortcuts')!).getAllByText(/^(Ctrl|Alt|Enter|Shift|Esc)/)).toHaveLength(6);
  });
});

describe('demo prompts', () => {
  const renderDemo = (useInChat = vi.fn()) => {
    render(
      <MemoryRouter initialEntries={['/help/demo']}>
        <Routes>
          <Route path="/help/demo" element={<DemoMessagesView useInChat={useInChat} />} />
          <Route path="*" element={<Where />} />
        </Routes>
      </MemoryRouter>,
    );
    return useInChat;
  };

  it('the "long" filter numbers its four prompts from #01', () => {
    renderDemo();
    fireEvent.click(screen.getByRole('button', { name: 'Long' }));
    const cards = screen.getAllByRole('article');
    expect(cards.map((c) => c.getAttribute('data-testid'))).toEqual(['demo-m09', 'demo-m10', 'demo-m11', 'demo-m12']);
    expect(cards.map((c) => within(c).getByText(/^#\d\d$/).textContent)).toEqual(['#01', '#02', '#03', '#04']);
  });

  it('Use hands the text to the composer unsent and opens the chat, also when the clipboard refuses', async () => {
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: vi.fn().mockRejectedValue(new Error('denied')) } });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const useInChat = renderDemo();
    const card = screen.getByTestId('demo-m09');
    const text = within(card).getByText(/…$|./, { selector: 'p' }).textContent ?? '';
    fireEvent.click(within(card).getByRole('button', { name: /^Use|^Bruk|^Copy|^Kopier/ }));
    await waitFor(() => expect(screen.getByTestId('path').textContent).toBe('/chat'));
    expect(useInChat).toHaveBeenCalledTimes(1);
    expect(text.startsWith((useInChat.mock.calls[0]![0] as string).split('\n')[0]!)).toBe(true);
    expect(warn).toHaveBeenCalledWith('[demoMessages] clipboard write failed:', expect.any(Error));
  });
});
