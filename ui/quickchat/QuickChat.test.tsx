import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ApiRequest, ApiResponse } from '../bridge/host';
import { INITIAL_CHAT_STATE, useChatStore } from '../chat/stores/chatStore';
import { getDb } from '../data/db/database';
import { DEFAULT_SETTINGS, SETTINGS_STORAGE_KEY, useSettingsStore } from '../data/settings/settingsStore';
import { quickChatServices } from '../frame/routes/quickChatServices';
import { INITIAL_MODEL_STATE, useModelStore } from '../models/stores/modelStore';
import { answer, installDataHost, type DataHost } from '../test/dataHost';
import { installFakeHost, type FakeHost } from '../test/fakeHost';
import { TEST_CATALOG } from '../test/testCatalog';
import { QuickChat } from './QuickChat';
import { quickChatTitle } from './sendQuickPrompt';

const GATEWAY = 'https://api.quorlan.example';
const MODEL = {
  id: 'claude-sonnet', name: 'Claude Sonnet', provider: 'Anthropic', providerKey: 'anthropic',
  inputPricePer1k: 0, outputPricePer1k: 0, available: true,
};

function Where() {
  return <output data-testid="path">{useLocation().pathname}</output>;
}

function show() {
  render(
    <MemoryRouter initialEntries={['/quickchat']}>
      <QuickChat services={quickChatServices} />
      <Where />
    </MemoryRouter>,
  );
}

const input = () => screen.getByRole('textbox', { name: 'Type a message…' });

describe('quickChatTitle', () => {
  it.each([
    ['a'.repeat(40), `⚡ ${'a'.repeat(40)}`],
    ['a'.repeat(41), `⚡ ${'a'.repeat(40)}…`],
    // Characters, not UTF-16 halves: an emoji at the cut stays whole.
    [`${'a'.repeat(39)}😀b`, `⚡ ${'a'.repeat(39)}😀…`],
  ])('%j → %j', (prompt, title) => {
    expect(quickChatTitle(prompt)).toBe(title);
  });
});

describe('send', () => {
  let data: DataHost;
  let reply: (req: ApiRequest) => ApiResponse | Promise<ApiResponse>;

  beforeEach(async () => {
    data = installDataHost({ AUTH_TOKEN: 'tok-1', VANTO_API_KEY: 'vk-1' });
    await getDb();
    data.sqlite.raw.prepare("UPDATE settings SET value = 'u1' WHERE key = 'USER_ID'").run();
    useSettingsStore.setState({ ...DEFAULT_SETTINGS, apiMode: 'vanto-credits', vantoApiKey: 'vk-1', vantoEndpoint: GATEWAY });
    useModelStore.setState({ ...INITIAL_MODEL_STATE, models: [MODEL] });
    useChatStore.setState({ ...INITIAL_CHAT_STATE, selectedModelId: MODEL.id });
    reply = () => answer(200, JSON.stringify({ choices: [{ message: { role: 'assistant', content: 'Hei!' } }] }));
    data.respond = (req) => {
      if (req.url.includes('/catalog/')) return answer(200, JSON.stringify(TEST_CATALOG));
      // The page asks the account for its product key once; none to give here.
      if (req.url.includes('vanto-key')) return answer(404);
      return reply(req);
    };
    vi.spyOn(console, 'warn').mockImplementation(() => {});
  });
  afterEach(() => {
    useChatStore.setState(INITIAL_CHAT_STATE);
    useModelStore.setState(INITIAL_MODEL_STATE);
    vi.restoreAllMocks();
    data.sqlite.close();
  });

  const chatRequests = () => data.requests.filter((r) => r.url.includes('/chat/completions') || r.url.includes('/messages'));
  const stored = () =>
    data.sqlite.raw
      .prepare('SELECT c.title, m.role, m.content FROM messages m JOIN conversations c ON c.id = m.conv_id ORDER BY m.ts, m.rowid')
      .all() as { title: string; role: string; content: string }[];

  /** Shows the page, lets its secret reads settle, then arranges the case and sends. */
  async function sendPrompt(text: string, arrange: () => void = () => {}) {
    show();
    await waitFor(() => expect(data.requests.some((r) => r.url.includes('vanto-key'))).toBe(true));
    await act(() => new Promise((resolve) => setTimeout(resolve, 10)));
    arrange();
    fireEvent.change(input(), { target: { value: text } });
    fireEvent.keyDown(input(), { key: 'Enter' });
    // The new conversation becomes active once the send has ended.
    await waitFor(() => expect(useChatStore.getState().activeConversationId).not.toBeNull());
    await waitFor(() => expect(input()).toBeEnabled());
  }

  it('sends only the system prompt and the prompt, shows the answer as text and keeps both as a ⚡ conversation', async () => {
    reply = () => answer(200, JSON.stringify({ choices: [{ message: { role: 'assistant', content: '**bold**\n<b>x</b>' } }] }));
    await sendPrompt('  What is 41 characters long, more or less?  ');
    expect(screen.getByRole('log').textContent).toBe('**bold**\n<b>x</b>');
    const [req] = chatRequests();
    expect(req!.url).toBe(`${GATEWAY}/v1/chat/completions`);
    const body = JSON.parse(req!.body!);
    expect(body.messages).toEqual([
      { role: 'system', content: expect.stringContaining('You are running inside Vanto Desktop Command') },
      { role: 'user', content: 'What is 41 characters long, more or less?' },
    ]);
    expect(Object.keys(req!.headers).filter((h) => h.startsWith('X-Vanto-') && h !== 'X-Vanto-Key')).toEqual([]);
    const title = '⚡ What is 41 characters long, more or less…';
    expect(stored()).toEqual([
      { title, role: 'user', content: 'What is 41 characters long, more or less?' },
      { title, role: 'assistant', content: '**bold**\n<b>x</b>' },
    ]);
    expect(input()).toHaveValue('');
  });

  it.each([
    ['proxy, product key and the model provider\'s key', { providerKeys: [{ provider: 'openai', key: 'sk-1', active: true, keyPrefix: '' }, { provider: 'anthropic', key: 'sk-ant-1', active: true, keyPrefix: '' }] }, 'X-Vanto-Key', 'vk-1:sk-ant-1'],
    ['proxy, only another provider\'s key', { providerKeys: [{ provider: 'openai', key: '', active: true, keyPrefix: '' }] }, 'X-Vanto-Key', 'vk-1'],
    ['own key', { apiMode: 'own-key', useProxy: false, providerKeys: [{ provider: 'anthropic', key: 'sk-ant-1', active: true, keyPrefix: '' }] }, 'x-api-key', 'sk-ant-1'],
  ] as const)('%s', async (_, settings, header, value) => {
    await sendPrompt('hi', () => useSettingsStore.setState(settings as never));
    expect(chatRequests()[0]!.headers[header]).toBe(value);
  });

  it.each([
    ['no models', () => useModelStore.setState({ models: [] }), 'No models available. Open the main window to set up a key or buy credits.'],
    ['proxy without a product key', () => useSettingsStore.setState({ vantoApiKey: '' }), 'Your Vanto key is missing. Sign in again or add it in Settings.'],
    ['own key without a key', () => useSettingsStore.setState({ apiMode: 'own-key', useProxy: false }), 'No API key found. Add a key in Settings to start chatting.'],
  ])('%s: the text is shown, the prompt stored without an answer, nothing sent', async (_, arrange, text) => {
    await sendPrompt('hello', arrange);
    expect(screen.getByRole('log')).toHaveTextContent(text);
    expect(chatRequests()).toEqual([]);
    expect(stored().map((m) => m.role)).toEqual(['user']);
  });

  it.each([
    ['an error answer', () => answer(429, JSON.stringify({ error: { message: 'slow down' } })), 'Error: slow down', ['user', 'assistant']],
    ['a refused call', () => Promise.reject('Response too large (20971520 bytes)'), 'Error: Response too large (20971520 bytes)', ['user', 'assistant']],
    ['neither content nor error', () => answer(200, JSON.stringify({ choices: [] })), null, ['user']],
  ])('%s', async (_, respond, shown, roles) => {
    reply = respond as typeof reply;
    await sendPrompt('hello');
    if (shown) expect(screen.getByRole('log')).toHaveTextContent(shown);
    else expect(screen.queryByRole('log')).toBeNull();
    expect(stored().map((m) => m.role)).toEqual(roles);
    if (shown) expect(stored().at(-1)!.content).toBe(shown);
  });

  it('a quick command puts its prefix in front of the input', async () => {
    show();
    fireEvent.change(input(), { target: { value: 'this' } });
    fireEvent.click(screen.getByRole('button', { name: 'Quick commands' }));
    fireEvent.click(screen.getByRole('menuitem', { name: /Summarize/ }));
    expect(input()).toHaveValue('Summarize the key points: this');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('another window\'s change of the stored settings is read again', async () => {
    show();
    localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify({ state: { ...DEFAULT_SETTINGS, theme: 'light' }, version: 5 }));
    act(() => void window.dispatchEvent(new StorageEvent('storage', { key: SETTINGS_STORAGE_KEY })));
    await waitFor(() => expect(useSettingsStore.getState().theme).toBe('light'));
  });
});

describe('window', () => {
  let host: FakeHost;
  const ops = () => host.calls.filter((c) => c.cmd.startsWith('plugin:window|') || c.cmd === 'plugin:event|emit');

  function inWindow(label: string) {
    host = installFakeHost(label);
    for (const op of ['hide', 'show', 'unminimize', 'set_focus']) host.handle(`plugin:window|${op}`, () => null);
    host.handle('get_credential', () => null);
    show();
  }

  it('Escape hides the quick-chat window', async () => {
    inWindow('quickchat');
    fireEvent.keyDown(window, { key: 'Escape' });
    await waitFor(() => expect(ops().map((c) => c.cmd)).toEqual(['plugin:window|hide']));
    expect(screen.getByTestId('path')).toHaveTextContent('/quickchat');
  });

  it('close elsewhere, or a failed hide, goes to /chat', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    inWindow('main');
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    await waitFor(() => expect(screen.getByTestId('path')).toHaveTextContent('/chat'));
  });

  it('open in main before any send: main comes forward, the event carries no conversation, then the window hides', async () => {
    inWindow('quickchat');
    fireEvent.click(screen.getByRole('button', { name: 'Open in main window' }));
    await waitFor(() => expect(ops()).toHaveLength(5));
    expect(ops()).toEqual([
      { cmd: 'plugin:window|show', payload: { label: 'main' } },
      { cmd: 'plugin:window|unminimize', payload: { label: 'main' } },
      { cmd: 'plugin:window|set_focus', payload: { label: 'main' } },
      { cmd: 'plugin:event|emit', payload: { event: 'quickchat:open-in-main', payload: { convId: null } } },
      { cmd: 'plugin:window|hide', payload: {} },
    ]);
  });

  it('open in main goes on when main cannot be found', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    inWindow('quickchat');
    host.handle('plugin:window|show', () => {
      throw 'window not found: main';
    });
    fireEvent.click(screen.getByRole('button', { name: 'Open in main window' }));
    await waitFor(() => expect(ops().at(-1)?.cmd).toBe('plugin:window|hide'));
    expect(error).toHaveBeenCalledWith('[QuickChat] open main failed:', 'window not found: main');
  });
});
