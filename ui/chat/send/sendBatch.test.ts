// The non-streamed answer, taken when the host bridge cannot be loaded.
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { translate } from '../../shared/i18n/i18n';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { useChatStore } from '../stores/chatStore';
import { installSendHarness, resetSendHarness, storedMessages, type SendHarness } from '../../test/sendHarness';
import { sendMessage } from './sendMessage';

vi.mock('../../bridge/host', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../bridge/host')>()),
  connect: () => Promise.reject('host bridge: no channel'),
}));

const en = (key: string) => translate('en', key);
let h: SendHarness;

beforeEach(async () => {
  h = await installSendHarness();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => resetSendHarness(h));

const gatewayAnswer = (status: number, body: unknown, headers: Record<string, string> = {}) => {
  h.respond = (req) =>
    req.url.endsWith('/v1/chat/completions') ? { status, body: JSON.stringify(body), headers } : { status: 404, body: '{}', headers: {} };
};

it.each([
  ['402', 402, {}, en('chat.insufficientBalance'), () => expect(useSettingsStore.getState().showBuyCreditsModal).toBe(true)],
  ['429', 429, { 'retry-after': '7' }, en('rateLimit.body').replace('{seconds}', '7'), () =>
    expect(useSettingsStore.getState().rateLimitInfo?.retryAfterSec).toBe(7)],
  ['401', 401, {}, en('chat.sessionExpired'), () => {}],
])('a %s answer is shown, stored and acted on', async (_name, status, headers, text, check) => {
  gatewayAnswer(status, { error: { message: 'refused' } }, headers);
  await h.until(sendMessage({ draft: 'q', attachedFiles: [] }));
  expect(h.streamRequests).toHaveLength(0);
  expect(useChatStore.getState().messages.at(-1)!.content).toBe(text);
  expect(storedMessages(h).at(-1)!.content).toBe(text);
  check();
});

it('an answer adds its savings and balance to the totals', async () => {
  gatewayAnswer(200, { choices: [{ message: { role: 'assistant', content: 'Batch answer' } }] }, {
    'x-vanto-tokens-saved': '42',
    'x-vanto-balance-after': '9.5',
  });
  await h.until(sendMessage({ draft: 'q', attachedFiles: [] }));
  expect(useChatStore.getState().messages.at(-1)).toMatchObject({ content: 'Batch answer', tokensSaved: 42 });
  expect(useChatStore.getState().totalTokensSaved).toBe(42);
  expect(useSettingsStore.getState().creditBalance).toBe(9.5);
});
