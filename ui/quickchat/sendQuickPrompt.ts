// One quick-chat prompt: stored as a conversation of its own, answered by one
// non-streamed call with only the system prompt and the prompt.
import type { ChatMessage, Conversation } from '../data/chatRecords';
import { useSettingsStore } from '../data/settings/settingsStore';
import { chatCompletion } from '../models/api/chatCompletion';
import { getProviderBaseURL } from '../models/api/catalog';
import { detectProvider } from '../models/api/providerDetection';
import { useModelStore } from '../models/stores/modelStore';
import type { QuickChatServices } from './services';

export const TITLE_PROMPT_CHARS = 40;

/** "⚡ " and the prompt, cut to its first 40 characters and "…" when longer. */
export function quickChatTitle(prompt: string): string {
  const chars = Array.from(prompt);
  return `⚡ ${chars.length > TITLE_PROMPT_CHARS ? `${chars.slice(0, TITLE_PROMPT_CHARS).join('')}…` : prompt}`;
}

export interface QuickAnswer {
  convId: string;
  /** What the response area shows; empty when the answer had neither content nor error. */
  response: string;
}

type Translate = (key: string) => string;

function errorMessage(error: unknown): string {
  if (error && typeof error === 'object' && 'message' in error) return String((error as { message: unknown }).message);
  return String(error);
}

interface Credentials {
  base: string;
  key: string;
}

/** The key and base address of the call, or the dictionary key of why there is none. */
async function credentialsFor(modelId: string): Promise<Credentials | { missing: string }> {
  const s = useSettingsStore.getState();
  const model = useModelStore.getState().models.find((m) => m.id === modelId);
  const entry =
    s.providerKeys.find((e) => model !== undefined && e.provider === model.providerKey && e.key) ??
    s.providerKeys.find((e) => e.active);
  const providerKey = entry?.key ?? '';
  if (s.apiMode === 'vanto-credits' || s.useProxy) {
    if (!s.vantoApiKey) return { missing: 'chat.noVantoKey' };
    return { base: s.vantoEndpoint, key: providerKey ? `${s.vantoApiKey}:${providerKey}` : s.vantoApiKey };
  }
  if (!providerKey) return { missing: 'chat.noApiKey' };
  const provider = await detectProvider(providerKey);
  return { base: (provider && (await getProviderBaseURL(provider))) || '', key: providerKey };
}

export async function sendQuickPrompt(prompt: string, services: QuickChatServices, t: Translate): Promise<QuickAnswer> {
  const now = new Date().toISOString();
  const conversation: Conversation = { id: crypto.randomUUID(), title: quickChatTitle(prompt), createdAt: now, updatedAt: now };
  const message = (role: ChatMessage['role'], content: string, ts: string): ChatMessage => ({
    id: crypto.randomUUID(),
    convId: conversation.id,
    role,
    content,
    ts,
    tokensSaved: 0,
    recallCount: 0,
  });
  const convId = conversation.id;
  await services.addConversation(conversation);
  await services.addMessage(message('user', prompt, now));

  const modelId = services.selectedModelId();
  if (!modelId || useModelStore.getState().models.length === 0) return { convId, response: t('quickchat.noModels') };
  const credentials = await credentialsFor(modelId);
  if ('missing' in credentials) return { convId, response: t(credentials.missing) };

  const language = useSettingsStore.getState().language;
  let answer: string;
  try {
    const { data } = await chatCompletion(
      credentials.base,
      credentials.key,
      [
        { role: 'system', content: services.systemPrompt(language) },
        { role: 'user', content: prompt },
      ],
      modelId,
    );
    const content = data.choices?.[0]?.message?.content;
    if (typeof content === 'string' && content !== '') answer = content;
    else if (data.error) answer = `${t('common.errorPrefix')} ${errorMessage(data.error)}`;
    else return { convId, response: '' };
  } catch (e) {
    answer = `${t('common.errorPrefix')} ${errorMessage(e)}`;
  }
  await services.addMessage(message('assistant', answer, new Date().toISOString()));
  return { convId, response: answer };
}
