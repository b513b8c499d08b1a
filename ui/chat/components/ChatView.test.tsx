import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { translate } from '../../shared/i18n/i18n';
import { useChatStore } from '../stores/chatStore';
import { installSendHarness, resetSendHarness, type SendHarness } from '../../test/sendHarness';
import { ChatView } from './ChatView';
import { MemoryRouter } from 'react-router';

const en = (key: string) => translate('en', key);
let h: SendHarness;

beforeEach(async () => {
  h = await installSendHarness();
});
afterEach(() => resetSendHarness(h));

const input = () => screen.getByRole('textbox', { name: en('chat.placeholder') }) as HTMLTextAreaElement;
const tick = (ms = 1) => act(() => h.advance(ms));

describe('composer', () => {
  it('sends on Enter, offers stop while the answer streams, and is usable again after', async () => {
    render(<ChatView />, { wrapper: MemoryRouter });
    fireEvent.change(input(), { target: { value: 'Hello' } });
    fireEvent.keyDown(input(), { key: 'Enter', shiftKey: true });
    expect(h.streamRequests).toHaveLength(0);
    fireEvent.keyDown(input(), { key: 'Enter' });
    for (let i = 0; i < 300 && h.streamRequests.length === 0; i++) await tick();
    expect(h.streamRequests).toHaveLength(1);
    expect(input().value).toBe('');
    expect(input()).toBeDisabled();
    fireEvent.click(screen.getByRole('button', { name: en('chat.stopGeneration') }));
    await tick();
    expect(h.aborts).toBe(1);
    await act(async () => h.fire(['chat-stream-done']));
    for (let i = 0; i < 300 && useChatStore.getState().isLoading; i++) await tick();
    expect(input()).not.toBeDisabled();
    expect(screen.getByRole('button', { name: en('chat.send') })).toBeDisabled();
    expect(useChatStore.getState().messages.at(-1)!.content).toBe(en('chat.stopped'));
  });

  it('puts a quick command in front of the draft', async () => {
    render(<ChatView />, { wrapper: MemoryRouter });
    fireEvent.change(input(), { target: { value: 'this text' } });
    fireEvent.click(screen.getByRole('button', { name: en('chat.commands') }));
    fireEvent.click(screen.getByRole('menuitem', { name: new RegExp(en('chat.cmdSummarize')) }));
    expect(input().value).toBe('Summarize the key points: this text');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('sends a seed prompt with autoSend by itself', async () => {
    render(<ChatView />, { wrapper: MemoryRouter });
    act(() => useChatStore.getState().setPendingSeedPrompt({ text: 'Seeded', autoSend: true }));
    for (let i = 0; i < 300 && h.streamRequests.length === 0; i++) await tick();
    expect(JSON.parse(h.streamRequests[0]!.body!).messages.at(-1).content).toBe('Seeded');
  });
});

describe('composer height', () => {
  // jsdom lays nothing out: a line of 40 characters is 20 px here.
  beforeEach(() => {
    vi.spyOn(HTMLTextAreaElement.prototype, 'scrollHeight', 'get').mockImplementation(function (this: HTMLTextAreaElement) {
      return Math.max(1, Math.ceil(this.value.length / 40)) * 20;
    });
  });
  const long = 'word '.repeat(20);

  it.each([
    ['a quick command', () => {
      fireEvent.change(input(), { target: { value: long } });
      fireEvent.click(screen.getByRole('button', { name: en('chat.commands') }));
      fireEvent.click(screen.getByRole('menuitem', { name: new RegExp(en('chat.cmdFixGrammar')) }));
    }, 100],
    ['a seed prompt', () => act(() => useChatStore.getState().setPendingSeedPrompt({ text: long, autoSend: false })), 60],
    ['a pasted path taken over', async () => {
      h.host.handle('read_text_file_for_chat', () => { throw 'unreadable'; });
      vi.spyOn(console, 'warn').mockImplementation(() => {});
      await act(async () => {
        fireEvent.paste(input(), { clipboardData: { getData: () => `/home/me/${'long-name-'.repeat(9)}.md` } });
      });
      for (let i = 0; i < 20; i++) await tick();
    }, 60],
  ])('grows for %s', async (_name, act_, px) => {
    render(<ChatView />, { wrapper: MemoryRouter });
    await act_();
    expect(input().style.height).toBe(`${px}px`);
  });
});

describe('files', () => {
  const file = (name: string, size: number, type = '') => {
    const f = new File(['x'], name, { type });
    Object.defineProperty(f, 'size', { value: size });
    return f;
  };

  it('attaches text files up to 10 MB and skips a larger one', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    render(<ChatView />, { wrapper: MemoryRouter });
    const picker = screen.getByTestId('attach-picker');
    await act(async () => {
      fireEvent.change(picker, { target: { files: [file('a.md', 10_485_760), file('big.txt', 10_485_761), file('b.bin', 3)] } });
    });
    for (let i = 0; i < 50; i++) await tick();
    expect(screen.getByText('a.md')).toBeInTheDocument();
    expect(screen.queryByText('big.txt')).toBeNull();
    // Signed out: a binary file is attached as the placeholder text.
    expect(screen.getByText('b.bin')).toBeInTheDocument();
    expect(console.warn).toHaveBeenCalledWith('[ChatView] Skipping big.txt: 10485761 bytes exceeds 10 MB limit');
  });

  it('attaches a file dropped on the composer once and clears the drop overlay', async () => {
    render(<ChatView />, { wrapper: MemoryRouter });
    const dataTransfer = { files: [file('one.md', 3)], types: ['Files'] };
    fireEvent.dragEnter(screen.getByTestId('chat-column'), { dataTransfer });
    expect(screen.getByText(en('chat.dropFilesHere'))).toBeInTheDocument();
    await act(async () => {
      fireEvent.drop(input(), { dataTransfer });
    });
    for (let i = 0; i < 50; i++) await tick();
    expect(screen.getAllByText('one.md')).toHaveLength(1);
    expect(screen.queryByText(en('chat.dropFilesHere'))).toBeNull();
  });

  it('reads pasted paths; an unreadable one stays in the text', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    h.host.handle('read_text_file_for_chat', ({ path }) => {
      if (path === '/home/me/ok notes.txt') return 'NOTES';
      throw 'not available';
    });
    render(<ChatView />, { wrapper: MemoryRouter });
    fireEvent.change(input(), { target: { value: 'see ' } });
    input().setSelectionRange(4, 4);
    await act(async () => {
      fireEvent.paste(input(), { clipboardData: { getData: () => 'file:///home/me/ok%20notes.txt\n/gone/file.md\n' } });
    });
    for (let i = 0; i < 50; i++) await tick();
    expect(screen.getByText('ok notes.txt')).toBeInTheDocument();
    expect(input().value).toBe('see /gone/file.md');
  });

  it('leaves prose that merely holds a path to the ordinary paste', async () => {
    render(<ChatView />, { wrapper: MemoryRouter });
    const notHandled = fireEvent.paste(input(), { clipboardData: { getData: () => 'cat /etc/hosts\nls -la' } });
    expect(notHandled).toBe(true);
    expect(h.host.callsOf('read_text_file_for_chat')).toHaveLength(0);
  });
});

describe('drop zone', () => {
  it('shows the overlay while files are over the page, and attaches dropped files once, in order, without the oversized', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    render(<ChatView />, { wrapper: MemoryRouter });
    const column = screen.getByTestId('chat-column');
    const big = new File(['x'], 'big.log', { type: 'text/plain' });
    Object.defineProperty(big, 'size', { value: 11 * 1024 * 1024 });
    const files = [new File(['first'], 'a b.txt', { type: 'text/plain' }), big, new File(['# third'], 'c.md')];
    const dataTransfer = { types: ['Files'], files };
    const overlay = () => screen.queryByTestId('drop-overlay');

    fireEvent.dragEnter(column, { dataTransfer });
    fireEvent.dragEnter(input(), { dataTransfer });
    fireEvent.dragLeave(column, { dataTransfer });
    expect(overlay()).not.toBeNull();
    fireEvent.dragLeave(input(), { dataTransfer });
    expect(overlay()).toBeNull();

    fireEvent.dragEnter(column, { dataTransfer });
    await act(async () => {
      fireEvent.drop(input(), { dataTransfer });
    });
    for (let i = 0; i < 20; i++) await tick();
    expect(overlay()).toBeNull();
    const chips = screen.getAllByRole('button', { name: new RegExp(`^${en('chat.delete')} `) }).map((b) => b.parentElement!.firstChild!.textContent);
    expect(chips).toEqual(['a b.txt', 'c.md']);
  });

  it('reads the paths the host passes on for a drop from another application, in order, only when dropped on the column', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    h.host.handle('read_text_file_for_chat', ({ path }) => {
      if (path === '/tmp/big.log') throw 'File too large (11534336 bytes, limit 5242880)';
      return `text of ${path}`;
    });
    render(<ChatView />, { wrapper: MemoryRouter });
    const column = screen.getByTestId('chat-column');
    let under: Element = column;
    Object.defineProperty(document, 'elementFromPoint', { value: () => under, configurable: true });
    // Such a drag shows the page only a uri-list, yet it carries files.
    fireEvent.dragEnter(column, { dataTransfer: { types: ['text/uri-list', 'text/html'], files: [] } });
    expect(screen.queryByTestId('drop-overlay')).not.toBeNull();
    fireEvent.drop(column, { dataTransfer: { types: ['text/uri-list', 'text/html'], files: [] } });
    expect(screen.queryByTestId('drop-overlay')).toBeNull();
    for (let i = 0; i < 20; i++) await tick();
    const drop = (paths: string[]) => h.fire(['file-drop', { paths, position: { x: 400, y: 300 } }]);
    const chips = () => screen.queryAllByRole('button', { name: new RegExp(`^${en('chat.delete')} `) }).map((b) => b.parentElement!.firstChild!.textContent);

    under = screen.getByText(en('chat.chatSidebarTitle'));
    await act(async () => drop(['/tmp/sidebar.txt']));
    for (let i = 0; i < 20; i++) await tick();
    expect(chips()).toEqual([]);

    under = input();
    await act(async () => drop(['/tmp/a.txt', '/tmp/big.log', '/tmp/c.md']));
    for (let i = 0; i < 20; i++) await tick();
    expect(chips()).toEqual(['a.txt', 'c.md']);
    expect(h.host.callsOf('read_text_file_for_chat')).toEqual([{ path: '/tmp/a.txt' }, { path: '/tmp/big.log' }, { path: '/tmp/c.md' }]);
    Reflect.deleteProperty(document, 'elementFromPoint');
  });
});
