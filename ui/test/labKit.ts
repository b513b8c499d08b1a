// Test kit for the lab: a fake host with a real database, a signed-in user,
// a product key, one model and a scripted gateway on a fake clock.
import { vi } from 'vitest';
import type { ApiRequest, ApiResponse } from '../bridge/host';
import { getDb } from '../data/db/database';
import { DEFAULT_SETTINGS, useSettingsStore } from '../data/settings/settingsStore';
import { INITIAL_MODEL_STATE, useModelStore } from '../models/stores/modelStore';
import type { ModelEntry } from '../models/lib/modelEntries';
import { installDataHost, type DataHost } from './dataHost';
import type { LabTestDefinition } from '../lab/catalogue';
import { useLabRunStore } from '../lab/labRunStore';

export const GATEWAY = 'https://api.quorlan.example';

export const MODEL: ModelEntry = {
  id: 'gpt-4o-mini', name: 'GPT-4o mini', provider: 'OpenAI', providerKey: 'openai',
  inputPricePer1k: 0.00015, outputPricePer1k: 0.0006, available: true, tier: 'fast',
};

/** One gateway answer: its reply text and its product headers. */
export interface TurnAnswer {
  reply?: string;
  headers?: Record<string, string | number>;
  status?: number;
}

export interface LabKit extends DataHost {
  /** Chat requests sent to the gateway, in order. */
  turns: ApiRequest[];
  /** Answers the n-th chat turn (1-based) from the request. */
  gateway: (n: number, req: ApiRequest) => TurnAnswer | Promise<TurnAnswer>;
  /** Runs the fake clock until the promise settles. */
  until: <T>(p: Promise<T>) => Promise<T>;
  setUser: (id: string) => void;
}

export function chatAnswer({ reply = 'ok', headers = {}, status = 200 }: TurnAnswer): ApiResponse {
  return {
    status,
    body: JSON.stringify(status < 300 ? { choices: [{ message: { role: 'assistant', content: reply } }] } : { error: { message: 'boom' } }),
    headers: Object.fromEntries(Object.entries(headers).map(([k, v]) => [k, String(v)])),
  };
}

export async function installLabKit(): Promise<LabKit> {
  const data = installDataHost({ AUTH_TOKEN: 'tok-1' });
  await getDb();
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  useSettingsStore.setState({ ...DEFAULT_SETTINGS, vantoApiKey: 'vk-test', vantoEndpoint: GATEWAY });
  useModelStore.setState({ ...INITIAL_MODEL_STATE, models: [MODEL], isLoaded: true });
  useLabRunStore.setState({ isRunning: false, selectedTestId: null, output: '', cancelHandle: null, runId: 0 });
  const kit: LabKit = Object.assign(data, {
    turns: [] as ApiRequest[],
    gateway: (() => ({})) as LabKit['gateway'],
    until: async <T,>(p: Promise<T>): Promise<T> => {
      let done = false;
      p.then(
        () => (done = true),
        () => (done = true),
      );
      for (let i = 0; i < 20000 && !done; i++) {
        await vi.advanceTimersByTimeAsync(100);
        await new Promise((resolve) => setImmediate(resolve));
      }
      return p;
    },
    setUser: (id: string) => data.sqlite.raw.prepare("UPDATE settings SET value = ? WHERE key = 'USER_ID'").run(id),
  });
  kit.setUser('user-a');
  data.respond = async (req) => {
    if (!req.url.endsWith('/v1/chat/completions')) return { status: 404, body: '', headers: {} };
    kit.turns.push(req);
    return chatAnswer(await kit.gateway(kit.turns.length, req));
  };
  return kit;
}

export function uninstallLabKit(kit: LabKit): void {
  vi.useRealTimers();
  useSettingsStore.setState(DEFAULT_SETTINGS);
  useModelStore.setState(INITIAL_MODEL_STATE);
  kit.sqlite.close();
}

/** The last user message of a chat request. */
export function lastUser(req: ApiRequest): string {
  const body = JSON.parse(req.body ?? '{}') as { messages: { role: string; content: string }[] };
  return [...body.messages].reverse().find((m) => m.role === 'user')?.content ?? '';
}

/** A catalogue entry for the runner, as the page hands it over. */
export const labDefinition = (id: string, runner = 'in-app'): LabTestDefinition => ({
  id, runner, sortOrder: 0, category: '', ravivuCommand: null, scriptPathKey: null, durationEstimate: '', icon: '',
  name: id, summary: '', details: '', whatItMeasures: null, prerequisites: null, enabled: true,
});
