// Test harness: a fake host with a real database, a signed-in user, proxy
// mode with a product key and one usable model; the relay is driven by hand.
import { vi } from 'vitest';
import type { ApiRequest } from '../bridge/host';
import { getDb } from '../data/db/database';
import { EXPIRES_AT_ITEM } from '../data/auth/tokens';
import { installDataHost, type DataHost } from './dataHost';
import { DEFAULT_SETTINGS, useSettingsStore } from '../data/settings/settingsStore';
import { INITIAL_CHAT_STATE, useChatStore } from '../chat/stores/chatStore';
import { useModelStore } from '../models/stores/modelStore';
import { useStreamingStore } from '../chat/stores/streamingStore';
import type { DisplayableModel } from '../models/lib/modelEntries';
import { __resetStreamForTests } from '../chat/send/streamAnswer';
import { __resetSendForTests } from '../chat/send/sendMessage';
import { useSaveStatusStore } from '../chat/send/saveAnswer';
import { resetModuleStates } from '../shared/state/moduleState';

export const GATEWAY = 'https://api.quorlan.example';
export const HOME = '/home/me';
export const MODEL: DisplayableModel = {
  id: 'gpt-4o-mini', name: 'GPT-4o mini', provider: 'OpenAI', providerKey: 'openai',
  inputPricePer1k: 0, outputPricePer1k: 0, available: true,
};

export interface SendHarness extends DataHost {
  streamRequests: ApiRequest[];
  aborts: number;
  /** Fires relay events in one batch. */
  fire: (...events: [string, unknown?][]) => void;
  chunk: (text: string) => [string, unknown];
  advance: (ms: number) => Promise<void>;
  /** Runs the fake clock a millisecond at a time until the promise settles. */
  until: <T>(p: Promise<T>) => Promise<T>;
}

export async function installSendHarness(): Promise<SendHarness> {
  const data = installDataHost({ AUTH_TOKEN: 'tok-1' });
  await getDb();
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  localStorage.setItem(EXPIRES_AT_ITEM, String(Date.now() + 3_600_000));
  data.sqlite.raw.prepare("UPDATE settings SET value = 'u1' WHERE key = 'USER_ID'").run();
  useSettingsStore.setState({ ...DEFAULT_SETTINGS, apiMode: 'vanto-credits', vantoApiKey: 'vk-old-secret', vantoEndpoint: GATEWAY });
  useModelStore.setState({ getDisplayableModels: () => [MODEL] });
  // The same object as the data host, so `respond` set on it takes effect.
  const h: SendHarness = Object.assign(data, {
    streamRequests: [] as ApiRequest[],
    aborts: 0,
    fire: (...events: [string, unknown?][]) => data.host.fireEvents(events.map(([event, payload]) => ({ event, payload: payload ?? '' }))),
    chunk: (text: string): [string, unknown] => ['chat-stream-chunk', JSON.stringify({ choices: [{ delta: { content: text } }] })],
    // Real turns of the event loop in between let crypto digests finish.
    advance: async (ms: number) => {
      await vi.advanceTimersByTimeAsync(ms);
      await new Promise((resolve) => setImmediate(resolve));
    },
    until: async <T,>(p: Promise<T>): Promise<T> => {
      let done = false;
      const watched = p.finally(() => (done = true));
      for (let i = 0; i < 5000 && !done; i++) await h.advance(1);
      return watched;
    },
  });
  data.host.handle('stream_chat_request', ({ req }) => {
    h.streamRequests.push(req);
    return new Promise(() => {}); // answered when the test says so
  });
  data.host.handle('plugin:path|resolve_directory', () => HOME);
  data.host.handle('abort_chat_stream', () => {
    h.aborts++;
    return null;
  });
  return h;
}

export function resetSendHarness(h: SendHarness): void {
  useChatStore.setState(INITIAL_CHAT_STATE);
  useStreamingStore.setState({ messageId: null });
  useSaveStatusStore.setState({ status: null });
  __resetStreamForTests();
  __resetSendForTests();
  resetModuleStates('sendSources');
  vi.useRealTimers();
  vi.restoreAllMocks();
  h.sqlite.close();
}

export const storedMessages = (h: SendHarness) =>
  h.sqlite.raw.prepare('SELECT role, content, tokens_saved FROM messages ORDER BY ts, rowid').all() as {
    role: string;
    content: string;
    tokens_saved: number;
  }[];
