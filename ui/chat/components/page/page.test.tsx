import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { translate } from '../../../shared/i18n/i18n';
import { getDb } from '../../../data/db/database';
import { answer, installDataHost } from '../../../test/dataHost';
import { installAuthHost } from '../../../test/authTestKit';
import { installFakeHost } from '../../../test/fakeHost';
import * as messagesAccess from '../../../data/access/messages';
import { saveMessage } from '../../../data/access/messages';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../../data/settings/settingsStore';
import type { ModelPreference } from '../../../models/api/modelPreferences';
import type { DisplayableModel } from '../../../models/lib/modelEntries';
import { FIRST_ROWS, INITIAL_CHAT_STATE, useChatStore } from '../../stores/chatStore';
import { INITIAL_MODEL_STATE, useModelStore } from '../../../models/stores/modelStore';
import { ChatSidebar } from './ChatSidebar';
import { groupByDay } from './conversationGroups';
import { ModelSelector } from './ModelSelector';
import { MemoryRouter } from 'react-router';
import { modelInUse, pickerSections } from './modelSections';

const en = (key: string) => translate('en', key);
const model = (id: string, extra: Partial<DisplayableModel> = {}): DisplayableModel => ({
  id, name: id.toUpperCase(), provider: 'OpenAI', providerKey: 'openai', inputPricePer1k: 0.001, outputPricePer1k: 0.002, available: true, ...extra,
});
const pref = (modelId: string, extra: Partial<ModelPreference>): ModelPreference => ({
  modelId, isHidden: false, isFavorite: false, sortOrder: null, lastUsedUtc: null, ...extra,
});
const getDisplayableModels = useModelStore.getState().getDisplayableModels;

afterEach(() => {
  useChatStore.setState(INITIAL_CHAT_STATE);
  useSettingsStore.setState(DEFAULT_SETTINGS);
  useModelStore.setState({ ...INITIAL_MODEL_STATE, getDisplayableModels });
});

describe('model selector', () => {
  // The selector refreshes the catalogue through the host; a fake one keeps that inside the test.
  beforeEach(() => {
    installFakeHost();
  });
  const NOW = Date.parse('2025-06-10T12:00:00Z');
  const day = (n: number) => new Date(NOW - n * 86_400_000).toISOString();

  it.each([
    ['no preferences: one untitled section', [], [['all', undefined, ['a', 'b', 'c']]]],
    [
      'a favourite used yesterday only under favourites; 8 days ago only under all',
      [pref('a', { isFavorite: true, lastUsedUtc: day(1) }), pref('b', { lastUsedUtc: day(8) }), pref('c', { lastUsedUtc: day(1) })],
      [['favorites', 'chat.sectionFavorites', ['a']], ['recent', 'chat.sectionRecent', ['c']], ['all', 'chat.sectionAll', ['b']]],
    ],
  ])('%s', (_, preferences, expected) => {
    const sections = pickerSections([model('a'), model('b'), model('c')], preferences as ModelPreference[], NOW);
    expect(sections.map((s) => [s.key, s.titleKey, s.models.map((m) => m.id)])).toEqual(expected);
  });

  it('shows the selected usable model, else the first usable one', () => {
    const list = [model('x', { disabledReason: 'low-balance' }), model('y'), model('z')];
    expect(modelInUse(list, 'z')?.id).toBe('z');
    expect(modelInUse(list, 'x')?.id).toBe('y');
    expect(modelInUse([model('x', { disabledReason: 'deprecated' })], 'x')).toBeUndefined();
  });

  it('is disabled while there are no models, and choosing a usable model selects it', () => {
    useModelStore.setState({ getDisplayableModels: () => [] });
    const { unmount } = render(<ModelSelector />, { wrapper: MemoryRouter });
    expect(screen.getByTestId('model-selector')).toBeDisabled();
    expect(screen.getByTestId('model-selector')).toHaveTextContent(en('chat.modelLoading'));
    unmount();

    const models = [model('gpt-4o'), model('claude-x', { provider: 'Anthropic', disabledReason: 'no-provider-key', missingProvider: 'Anthropic' })];
    useModelStore.setState({ models, getDisplayableModels: () => models });
    render(<ModelSelector />, { wrapper: MemoryRouter });
    fireEvent.click(screen.getByTestId('model-selector'));
    const disabled = screen.getByRole('option', { name: /CLAUDE-X/ });
    expect(disabled).toBeDisabled();
    expect(disabled).toHaveAttribute('title', en('chat.modelDisabledNoKey').replace('{provider}', 'Anthropic'));
    expect(within(disabled).getByText(en('chat.modelChipNoKey'))).toBeInTheDocument();
    fireEvent.click(screen.getByRole('option', { name: /GPT-4O/ }));
    expect(useChatStore.getState().selectedModelId).toBe('gpt-4o');
    expect(screen.queryByRole('option')).toBeNull();
    expect(screen.getByTestId('model-selector')).toHaveTextContent('GPT-4O');
  });
});

describe('conversation sidebar', () => {
  it('groups by the day a conversation was started', () => {
    const now = new Date(2025, 5, 10, 9, 0);
    const c = (id: string, created: Date, updated = created) => ({ id, title: id, createdAt: created.toISOString(), updatedAt: updated.toISOString() });
    const groups = groupByDay(
      [c('t', new Date(2025, 5, 10, 0, 5)), c('y', new Date(2025, 5, 9, 23, 50), now), c('o', new Date(2025, 5, 8, 12))],
      now,
    );
    expect(groups.map((g) => [g.labelKey, g.conversations.map((x) => x.id)])).toEqual([
      ['sidebar.today', ['t']],
      ['sidebar.yesterday', ['y']],
      ['sidebar.older', ['o']],
    ]);
  });

  it('starts a new chat, follows title changes and opens a conversation on click', async () => {
    const data = installDataHost();
    await getDb();
    render(<ChatSidebar />);
    expect(screen.getByText(en('chat.noConversations'))).toBeInTheDocument();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: en('sidebar.newChat') })));
    const { conversations, activeConversationId } = useChatStore.getState();
    expect(conversations).toHaveLength(1);
    expect(activeConversationId).toBe(conversations[0]!.id);
    expect(screen.getByTestId('conversation-title')).toHaveTextContent(en('sidebar.newChat'));
    await act(() => useChatStore.getState().setAutoTitle(conversations[0]!.id, 'Trip to Bergen'));
    expect(screen.getByTestId('conversation-title')).toHaveTextContent('Trip to Bergen');

    act(() => useChatStore.setState({ conversations: [...conversations, { ...conversations[0]!, id: 'q', title: '⚡ Quick one' }] }));
    const quick = screen.getByRole('button', { name: /Quick one/ });
    expect(quick).toHaveTextContent(/^Quick one$/);
    expect(quick.querySelector('.text-vanto-warning')).not.toBeNull();
    act(() => useChatStore.setState({ activeConversationId: null }));
    fireEvent.click(quick);
    await waitFor(() => expect(useChatStore.getState().activeConversationId).toBe('q'));
    expect(quick).toHaveAttribute('aria-current', 'true');
    data.sqlite.close();
  });
});

describe('conversation days', () => {
  const c = (id: string, created: Date) => ({ id, title: id, createdAt: created.toISOString(), updatedAt: created.toISOString() });
  it.each([
    ['five past midnight: a minute before midnight is yesterday', new Date(2025, 5, 10, 0, 5), new Date(2025, 5, 9, 23, 59), 'sidebar.yesterday'],
    ['five past midnight: midnight itself is today', new Date(2025, 5, 10, 0, 5), new Date(2025, 5, 10, 0, 0), 'sidebar.today'],
    ['a minute before midnight: the start of the day before is yesterday', new Date(2025, 5, 10, 23, 59), new Date(2025, 5, 9, 0, 0), 'sidebar.yesterday'],
    ['two calendar days back, though under 48 hours, is older', new Date(2025, 5, 10, 0, 5), new Date(2025, 5, 8, 23, 0), 'sidebar.older'],
  ])('%s', (_, now, created, label) => {
    expect(groupByDay([c('x', created)], now).map((g) => g.labelKey)).toEqual([label]);
  });
});

describe('conversation menu', () => {
  const conversation = { id: 'c1', title: 'Q3: plan/budget', createdAt: new Date().toISOString(), updatedAt: new Date().toISOString() };
  let data: ReturnType<typeof installDataHost>;
  const row = () => screen.getByRole('button', { name: /plan|Renamed|Q3/ });
  const openMenu = (name: string) => {
    fireEvent.contextMenu(row(), { clientX: 40, clientY: 60 });
    fireEvent.click(screen.getByRole('menuitem', { name: en(name) }));
  };
  const rename = async (finish: (input: HTMLElement) => void, typed: string) => {
    openMenu('chat.rename');
    const input = screen.getByTestId('rename-input');
    expect(input).toHaveValue(useChatStore.getState().conversations[0]!.title);
    fireEvent.change(input, { target: { value: typed } });
    await act(async () => finish(input));
    expect(screen.queryByTestId('rename-input')).toBeNull();
    return useChatStore.getState().conversations[0]!.title;
  };

  beforeEach(async () => {
    data = installDataHost();
    await getDb();
    data.sqlite.raw.prepare("UPDATE settings SET value = 'u1' WHERE key = 'USER_ID'").run();
    await useChatStore.getState().addConversation(conversation);
    render(<ChatSidebar />);
  });
  afterEach(() => {
    vi.restoreAllMocks();
    data.sqlite.close();
  });

  it.each([
    ['Enter saves the trimmed text', (i: HTMLElement) => fireEvent.keyDown(i, { key: 'Enter' }), '  Renamed  ', 'Renamed'],
    ['leaving the input saves', (i: HTMLElement) => fireEvent.blur(i), 'Renamed', 'Renamed'],
    ['Escape cancels', (i: HTMLElement) => fireEvent.keyDown(i, { key: 'Escape' }), 'Renamed', 'Q3: plan/budget'],
    ['blanks keep the old title', (i: HTMLElement) => fireEvent.keyDown(i, { key: 'Enter' }), '   ', 'Q3: plan/budget'],
  ])('rename: %s', async (_, finish, typed, title) => {
    expect(await rename(finish, typed)).toBe(title);
    const stored = data.sqlite.raw.prepare('SELECT title FROM conversations WHERE id = ?').get('c1') as { title: string };
    expect(stored.title).toBe(title);
  });

  it('delete removes the conversation at once; the layer under the menu closes it', async () => {
    fireEvent.contextMenu(row(), { clientX: 40, clientY: 60 });
    fireEvent.click(screen.getByTestId('context-menu-layer'));
    expect(screen.queryByRole('menu')).toBeNull();
    openMenu('chat.delete');
    await act(async () => undefined);
    expect(useChatStore.getState().conversations).toEqual([]);
    await vi.waitFor(() => expect(data.sqlite.raw.prepare('SELECT COUNT(*) AS n FROM conversations').get()).toEqual({ n: 0 }));
  });

  it('export offers the cleaned title with a JSON filter and writes the stored messages when the store holds none', async () => {
    const stored = { id: 'm1', convId: 'c1', role: 'user' as const, content: 'Hei', ts: '2025-01-01T00:00:01.000Z', tokensSaved: 0, recallCount: 0 };
    await saveMessage(stored);
    data.host.handle('plugin:dialog|save', () => '/home/kari/q3.json');
    data.host.handle('write_text_file', () => null);
    openMenu('chat.export');
    await vi.waitFor(() => expect(data.host.callsOf('write_text_file')).toHaveLength(1));
    expect(data.host.callsOf('plugin:dialog|save')).toEqual([{ defaultPath: 'Q3-plan-budget.json', filters: [{ name: 'JSON', extensions: ['json'] }] }]);
    const { path, contents } = data.host.callsOf('write_text_file')[0] as { path: string; contents: string };
    expect(path).toBe('/home/kari/q3.json');
    const written = JSON.parse(contents);
    expect(Object.keys(written)).toEqual(['conversation', 'messages', 'exportedAt']);
    expect(written.messages.map((m: { id: string }) => m.id)).toEqual(['m1']);
    expect(contents).toContain('\n  "conversation": {\n    "id"');
  });

  it.each([
    ['just after it opened', false],
    ['while its older rows fail to load', true],
  ])('export of a long conversation %s writes all of its messages', async (_, failing) => {
    const ids = Array.from({ length: FIRST_ROWS + 5 }, (_, i) => `m${String(i).padStart(3, '0')}`);
    for (const [i, id] of ids.entries()) {
      await saveMessage({ id, convId: 'c1', role: 'user', content: id, ts: new Date(Date.UTC(2025, 0, 1) + i * 1000).toISOString(), tokensSaved: 0, recallCount: 0 });
    }
    const real = messagesAccess.loadMessages;
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(messagesAccess, 'loadMessages').mockImplementation(async (id, range) =>
      failing && range && 'upTo' in range ? Promise.reject(new Error('busy')) : real(id, range),
    );
    act(() => useChatStore.getState().setActiveConversation('c1'));
    await vi.waitFor(() => expect(useChatStore.getState().messages.length).toBeGreaterThan(0));
    data.host.handle('plugin:dialog|save', () => '/home/kari/q3.json');
    data.host.handle('write_text_file', () => null);
    openMenu('chat.export');
    await vi.waitFor(() => expect(data.host.callsOf('write_text_file')).toHaveLength(1));
    const { contents } = data.host.callsOf('write_text_file')[0] as { contents: string };
    expect(JSON.parse(contents).messages.map((m: { id: string }) => m.id)).toEqual(ids);
  });

  it.each([
    ['a cancelled dialog writes nothing', () => null, null],
    ['a failed write is logged and shown', () => '/ro/q3.json', 'Error: Permission denied (os error 13)'],
  ])('export: %s', async (_, chosen, shown) => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    data.host.handle('plugin:dialog|save', chosen);
    data.host.handle('write_text_file', () => Promise.reject('Permission denied (os error 13)'));
    openMenu('chat.export');
    await vi.waitFor(() => expect(data.host.callsOf('plugin:dialog|save')).toHaveLength(1));
    await act(async () => undefined);
    if (shown === null) {
      expect(data.host.callsOf('write_text_file')).toEqual([]);
      expect(alert).not.toHaveBeenCalled();
    } else {
      await vi.waitFor(() => expect(alert).toHaveBeenCalledWith(shown));
      expect(error).toHaveBeenCalledWith('[ChatSidebar] export failed:', 'Permission denied (os error 13)');
    }
  });
});

describe('sidebar totals', () => {
  it('shows the total tokens and savings of the billing summaries, and keeps them when a reload fails', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const data = installAuthHost({ AUTH_TOKEN: 'token' });
    useSettingsStore.setState({ syncFrequency: 'manual' });
    data.routes['/api/usage/history'] = () => answer(200, JSON.stringify({ entries: [{ customer_savings_usd: 0.5 }], summary: { total_tokens_used: 1234567 } }));
    render(<ChatSidebar />);
    const totals = screen.getByTestId('sidebar-totals');
    await vi.waitFor(() => expect(totals).toHaveTextContent('+1,234,567'));
    expect(totals).toHaveTextContent('0.500000 USD');
    data.routes['/api/usage/history'] = () => answer(500);
    act(() => useChatStore.setState({ messages: [{ id: 'm', convId: 'c', role: 'user', content: '', ts: '', tokensSaved: 0 } as never] }));
    const before = data.requests.length;
    await act(() => vi.advanceTimersByTimeAsync(1_300));
    expect(data.requests.length).toBeGreaterThan(before);
    expect(totals).toHaveTextContent('+1,234,567');
    vi.useRealTimers();
    data.sqlite.close();
  });
});
