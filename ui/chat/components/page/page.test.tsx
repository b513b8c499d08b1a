import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { translate } from '../../../shared/i18n/i18n';
import { getDb } from '../../../data/db/database';
import { installDataHost } from '../../../test/dataHost';
import type { ModelPreference } from '../../../models/api/modelPreferences';
import type { DisplayableModel } from '../../../models/lib/modelEntries';
import { INITIAL_CHAT_STATE, useChatStore } from '../../stores/chatStore';
import { INITIAL_MODEL_STATE, useModelStore } from '../../../models/stores/modelStore';
import { ChatSidebar } from './ChatSidebar';
import { groupByDay } from './conversationGroups';
import { ModelSelector } from './ModelSelector';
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
  useModelStore.setState({ ...INITIAL_MODEL_STATE, getDisplayableModels });
});

describe('model selector', () => {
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
    const { unmount } = render(<ModelSelector />);
    expect(screen.getByTestId('model-selector')).toBeDisabled();
    expect(screen.getByTestId('model-selector')).toHaveTextContent(en('chat.modelLoading'));
    unmount();

    const models = [model('gpt-4o'), model('claude-x', { provider: 'Anthropic', disabledReason: 'no-provider-key', missingProvider: 'Anthropic' })];
    useModelStore.setState({ models, getDisplayableModels: () => models });
    render(<ModelSelector />);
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
    expect(useChatStore.getState().activeConversationId).toBe('q');
    expect(quick).toHaveAttribute('aria-current', 'true');
    data.sqlite.close();
  });
});
