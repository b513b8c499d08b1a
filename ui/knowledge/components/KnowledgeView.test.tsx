import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb } from '../../data/db/database';
import { useDisplayPrefs } from '../../shared/display/displayPrefs';
import { translate } from '../../shared/i18n/i18n';
import { installDataHost, type DataHost } from '../../test/dataHost';
import { useKnowledgeStore } from '../stores/knowledgeStore';
import { KnowledgeView } from './KnowledgeView';

vi.mock('../lib/pdfText', () => ({
  // "scan.pdf" has no text layer; any other PDF reads as its bytes.
  extractTextFromPdf: async (bytes: Uint8Array) => (bytes[0] === 0 ? '  ' : `pdf text ${bytes.length}`),
}));

let data: DataHost;
const en = (key: string) => translate('en', key);
const rows = () => data.sqlite.raw.prepare('SELECT filename, content, pinned FROM knowledge_docs ORDER BY created_at').all() as {
  filename: string;
  content: string;
  pinned: number;
}[];

beforeEach(async () => {
  useDisplayPrefs.setState({ language: 'en' });
  useKnowledgeStore.setState({ documents: [], isLoading: false });
  data = installDataHost();
  await getDb();
  data.sqlite.raw.prepare("UPDATE settings SET value = 'u1' WHERE key = 'USER_ID'").run();
});
afterEach(() => {
  data.sqlite.close();
  vi.restoreAllMocks();
});

async function showPage() {
  render(<KnowledgeView />);
  await screen.findByText(en('knowledge.empty'));
}
const address = () => screen.getByRole('textbox', { name: en('knowledge.addUrl') }) as HTMLInputElement;
const addButton = () => screen.getByRole('button', { name: en('knowledge.addUrl') });
const message = () => screen.queryByRole('status')?.textContent ?? '';

describe('file import', () => {
  const files: Record<string, string | number[]> = {
    '/d/a.txt': 'hello notes',
    '/d/scan.pdf': [0, 1, 2],
    '/d/c.log': '\u0001\u0002\u0003 log',
    '/d/big.md': 'x'.repeat(5_242_881),
    '/d/edge.md': 'y'.repeat(5_242_880),
    '/d/report.PDF': [7, 7],
  };
  beforeEach(() => {
    data.host.handle('read_file_content', ({ path }) => {
      if (path === '/d/huge.csv') throw 'File too large (30000000 bytes, limit 20971520)';
      if (path === '/d/gone.txt') throw 'Failed to read file /d/gone.txt: No such file or directory (os error 2)';
      return files[path];
    });
    data.host.handle('read_file_bytes', ({ path }) => files[path]);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
  });
  const chooseFiles = async (paths: string[] | null) => {
    data.host.handle('plugin:dialog|open', () => paths);
    fireEvent.click(screen.getByRole('button', { name: en('knowledge.upload') }));
    await waitFor(() => expect(data.host.callsOf('plugin:dialog|open')).toHaveLength(1));
  };

  it('stores the good files and lists each refusal under the count', async () => {
    await showPage();
    await chooseFiles(['/d/a.txt', '/d/scan.pdf', '/d/c.log']);
    await waitFor(() =>
      expect(message()).toBe(
        [`1 uploaded, 2 failed:`, `scan.pdf: ${en('knowledge.pdfNoText')}`, `c.log: ${en('knowledge.fileReadError')}`].join('\n'),
      ),
    );
    expect(data.host.callsOf('plugin:dialog|open')[0]).toEqual({
      filters: [{ name: 'Documents', extensions: ['txt', 'md', 'json', 'csv', 'log', 'pdf'] }],
      multiple: true,
    });
    expect(rows()).toEqual([{ filename: 'a.txt', content: 'hello notes', pinned: 0 }]);
    expect(screen.getByText('a.txt')).toBeInTheDocument();
  });

  it('takes a file at the size limit and refuses one past it, or past what the host reads', async () => {
    await showPage();
    await chooseFiles(['/d/edge.md', '/d/big.md', '/d/huge.csv', '/d/gone.txt', '/d/report.PDF']);
    await waitFor(() => expect(message()).toMatch(/^2 uploaded, 3 failed:/));
    expect(message().split('\n').slice(1)).toEqual([
      `big.md: ${en('knowledge.fileTooLarge')}`,
      `huge.csv: ${en('knowledge.fileTooLarge')}`,
      `gone.txt: ${en('knowledge.fileReadError')}`,
    ]);
    expect(rows().map((r) => [r.filename, r.content.length])).toEqual([
      ['edge.md', 5_242_880],
      ['report.PDF', 'pdf text 2'.length],
    ]);
  });

  it('shows only refusals when nothing was stored, clears the line when all were, and ignores a cancel', async () => {
    await showPage();
    await chooseFiles(['/d/c.log']);
    await waitFor(() => expect(message()).toBe(`c.log: ${en('knowledge.fileReadError')}`));
    data.host.calls.length = 0;
    await chooseFiles(null);
    expect(message()).toBe(`c.log: ${en('knowledge.fileReadError')}`);
    data.host.calls.length = 0;
    await chooseFiles(['/d/a.txt']);
    await waitFor(() => expect(message()).toBe(''));
  });

  it('counts a file whose row could not be written as failed', async () => {
    await showPage();
    data.sqlite.raw.prepare('DROP TABLE knowledge_docs').run();
    await chooseFiles(['/d/a.txt']);
    await waitFor(() => expect(message()).toMatch(/^a\.txt: .*no such table/));
  });
});

describe('web import', () => {
  const page = (body: string, headers: Record<string, string> = { 'content-type': 'text/html' }, status = 200) =>
    data.host.handle('fetch_public_url', () => ({ status, body, headers }));

  it.each([
    ['a page', '<h1>Title</h1><script>x()</script><p>Body &amp;amp; more</p>', undefined, 200, ''],
    ['an image', 'PNG', { 'content-type': 'image/png' }, 200, en('knowledge.nonTextualResponse')],
    ['an empty page', '<div> </div>', undefined, 200, en('knowledge.emptyResponse')],
    ['a failed status', 'gone', undefined, 404, en('knowledge.fetchError')],
  ])('%s', async (_, body, headers, status, shown) => {
    page(body, headers, status);
    await showPage();
    fireEvent.change(address(), { target: { value: '  https://example.org/a  ' } });
    fireEvent.keyDown(address(), { key: 'Enter' });
    await waitFor(() => expect(data.host.callsOf('fetch_public_url')).toEqual([{ url: 'https://example.org/a' }]));
    await waitFor(() => expect(addButton()).toHaveTextContent(en('knowledge.addUrl')));
    expect(message()).toBe(shown);
    expect(rows()).toEqual(shown ? [] : [{ filename: 'https://example.org/a', content: 'Title Body &amp; more', pinned: 0 }]);
    expect(address().value).toBe(shown ? '  https://example.org/a  ' : '');
  });

  it('keeps 50,000 characters of a longer page and says so', async () => {
    page('z'.repeat(60_000), {});
    await showPage();
    fireEvent.change(address(), { target: { value: 'https://example.org/long' } });
    fireEvent.click(addButton());
    await waitFor(() => expect(message()).toBe(en('knowledge.contentTruncated')));
    expect(rows()[0]!.content).toHaveLength(50_000);
  });

  it('shows the host’s refusal and a failed write, and is busy only while fetching', async () => {
    let release: () => void = () => {};
    data.host.handle('fetch_public_url', () => new Promise((_, reject) => (release = () => reject('URL must be a public https address (no localhost, no private IPs)'))));
    await showPage();
    expect(addButton()).toBeDisabled();
    fireEvent.change(address(), { target: { value: 'https://127.0.0.1/' } });
    fireEvent.click(addButton());
    await waitFor(() => expect(screen.getByRole('button', { name: en('knowledge.fetching') })).toBeDisabled());
    await act(async () => release());
    await waitFor(() => expect(message()).toBe(`${en('knowledge.fetchError')}: URL must be a public https address (no localhost, no private IPs)`));
    expect(addButton()).toBeEnabled();

    page('<p>ok</p>');
    data.sqlite.raw.prepare('DROP TABLE knowledge_docs').run();
    fireEvent.change(address(), { target: { value: 'https://example.org/x' } });
    fireEvent.click(addButton());
    await waitFor(() => expect(message()).toMatch(/^Failed to fetch URL: .*no such table/));
    expect(address().value).toBe('https://example.org/x');
  });
});

describe('bookmarks', () => {
  const marks = [
    { title: 'Docs', url: 'https://docs.example.com/', folder: 'Bookmarks bar / Work', browser: 'Chrome' },
    { title: 'News', url: 'https://news.example.org/', folder: 'Other bookmarks', browser: 'Edge' },
  ];

  it('reads once, filters by title, address or folder, and a pick only fills the address', async () => {
    data.host.handle('read_browser_bookmarks', () => marks);
    await showPage();
    const open = () => fireEvent.click(screen.getByRole('button', { name: en('knowledge.fromBookmarks') }));
    open();
    const picker = await screen.findByRole('dialog', { name: en('knowledge.fromBookmarks') });
    await within(picker).findByText('Chrome · Bookmarks bar / Work');
    const search = within(picker).getByRole('searchbox');
    fireEvent.change(search, { target: { value: 'WORK' } });
    expect(within(picker).queryByText('News')).toBeNull();
    fireEvent.change(search, { target: { value: 'news.example' } });
    expect(within(picker).queryByText('Docs')).toBeNull();
    fireEvent.change(search, { target: { value: 'nothing like it' } });
    expect(within(picker).getByText(en('knowledge.bookmarksNoMatch'))).toBeInTheDocument();
    fireEvent.change(search, { target: { value: 'docs' } });
    fireEvent.click(within(picker).getByText('Docs'));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(address().value).toBe('https://docs.example.com/');
    expect(data.host.callsOf('fetch_public_url')).toEqual([]);

    open();
    expect(within(await screen.findByRole('dialog')).getByRole('searchbox')).toHaveValue('');
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(data.host.callsOf('read_browser_bookmarks')).toHaveLength(1);
  });

  it('shows a failure and asks again on the next opening; an empty list is kept', async () => {
    let answer: () => unknown = () => {
      throw 'Failed to read bookmarks';
    };
    data.host.handle('read_browser_bookmarks', () => answer());
    await showPage();
    const toggle = () => fireEvent.click(screen.getByRole('button', { name: en('knowledge.fromBookmarks') }));
    toggle();
    await screen.findByText('Failed to read bookmarks');
    toggle();
    answer = () => [];
    toggle();
    await screen.findByText(en('knowledge.bookmarksEmpty'));
    toggle();
    toggle();
    await screen.findByText(en('knowledge.bookmarksEmpty'));
    expect(data.host.callsOf('read_browser_bookmarks')).toHaveLength(2);
  });
});

describe('documents', () => {
  const insert = (id: string, filename: string, content: string, pinned: number, at: string) =>
    data.sqlite.raw.prepare('INSERT INTO knowledge_docs VALUES (?, ?, ?, ?, ?, ?)').run(id, filename, content, pinned, at, 'u1');

  it('lists newest first with totals, pins by explicit value, previews, opens web pages and deletes', async () => {
    insert('w', 'https://example.org/page', 'w'.repeat(4001), 0, '2026-03-02T10:00:00.000Z');
    insert('f', 'notes.md', 'short', 1, '2026-03-01T10:00:00.000Z');
    data.host.handle('open_external_url', () => null);
    render(<KnowledgeView />);
    const list = await screen.findByRole('list', { name: en('knowledge.title') });
    expect(within(list).getAllByRole('listitem').map((li) => li.textContent)).toEqual([
      expect.stringContaining('https://example.org/page~1,001 tokens · 4,001 chars · 3/2/2026'),
      expect.stringContaining('notes.md~2 tokens · 5 chars · 3/1/2026'),
    ]);
    expect(screen.getByTestId('knowledge-totals')).toHaveTextContent('~2 tokens pinned (1) · ~1,003 tokens total (2)');

    fireEvent.click(screen.getByText('https://example.org/page'));
    await waitFor(() => expect(data.host.callsOf('open_external_url')).toEqual([{ url: 'https://example.org/page' }]));
    expect(screen.queryByRole('dialog')).toBeNull();

    fireEvent.click(screen.getByText('notes.md'));
    const preview = screen.getByRole('dialog', { name: 'notes.md' });
    expect(within(preview).getByText('~2 tokens · 5 chars · saved text the AI sees')).toBeInTheDocument();
    expect(within(preview).getByText('short')).toBeInTheDocument();
    fireEvent.mouseDown(preview.parentElement!);
    expect(screen.queryByRole('dialog')).toBeNull();

    // The row in the database says unpinned while the page says pinned: the page's value is written.
    data.sqlite.raw.prepare("UPDATE knowledge_docs SET pinned = 0 WHERE id = 'f'").run();
    fireEvent.click(screen.getAllByRole('button', { name: en('knowledge.unpin') })[0]!);
    await waitFor(() => expect(rows().map((r) => r.pinned)).toEqual([0, 0]));
    fireEvent.click(screen.getAllByRole('button', { name: en('knowledge.pin') })[0]!);
    await waitFor(() => expect(rows().map((r) => r.pinned)).toEqual([0, 1]));
    expect(useKnowledgeStore.getState().getPinnedContent()).toBe(`[https://example.org/page]\n${'w'.repeat(4001)}`);

    fireEvent.click(screen.getAllByRole('button', { name: en('chat.delete') })[0]!);
    await waitFor(() => expect(rows().map((r) => r.filename)).toEqual(['notes.md']));
  });
});
