// The parts of one chat request: the messages, the credentials for the
// payment mode and the product headers.
import type { ChatMessage } from '../../data/chatRecords';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { getProviderBaseURL } from '../../models/api/catalog';
import { detectProvider } from '../../models/api/providerDetection';
import type { ChatCompletionMessage } from '../../models/api/chatCompletion';
import { buildTvkSystemPrompt, PINNED_CONTEXT_PREFIX } from './prompts';
import { sendSources } from './sendSources';

export interface RequestMessages {
  messages: ChatCompletionMessage[];
  pinned: boolean;
}

export async function buildRequestMessages(history: readonly ChatMessage[], language: string): Promise<RequestMessages> {
  const messages: ChatCompletionMessage[] = [{ role: 'system', content: buildTvkSystemPrompt(language) }];
  let pinned = '';
  try {
    pinned = await sendSources().getPinnedContent();
  } catch (e) {
    console.warn('[InputBar] pinned content unavailable:', e);
  }
  if (pinned) messages.push({ role: 'system', content: PINNED_CONTEXT_PREFIX + pinned });
  for (const m of history) messages.push({ role: m.role, content: m.content });
  return { messages, pinned: pinned !== '' };
}

export const isProxyMode = (s: { apiMode: string; useProxy: boolean }) => s.apiMode === 'vanto-credits' || s.useProxy;

export type Credentials =
  | { kind: 'proxy'; key: string; base: string }
  | { kind: 'own'; key: string; base: string }
  | { kind: 'missing'; messageKey: 'chat.noVantoKey' | 'chat.noApiKey' };

export async function pickCredentials(modelProviderKey: string | undefined): Promise<Credentials> {
  const s = useSettingsStore.getState();
  if (isProxyMode(s)) {
    return s.vantoApiKey ? { kind: 'proxy', key: s.vantoApiKey, base: s.vantoEndpoint } : { kind: 'missing', messageKey: 'chat.noVantoKey' };
  }
  const usable = s.providerKeys.filter((e) => e.key && e.active);
  const entry = usable.find((e) => e.provider === modelProviderKey) ?? usable[0];
  if (!entry) return { kind: 'missing', messageKey: 'chat.noApiKey' };
  const provider = await detectProvider(entry.key).catch(() => null);
  const base = provider ? ((await getProviderBaseURL(provider).catch(() => null)) ?? '') : '';
  return { kind: 'own', key: entry.key, base };
}

export async function buildProductHeaders(conversationId: string, budgetLevel: number, pinned: boolean): Promise<Record<string, string>> {
  const headers: Record<string, string> = {
    'X-Vanto-Budget': String(budgetLevel),
    'X-Client-Request-Id': crypto.randomUUID(),
    'X-Vanto-Conversation-Id': conversationId,
  };
  if (pinned) headers['X-Vanto-Preserve-System'] = '1';
  try {
    if ((await sendSources().getCustomerType()) === 'api') headers['X-Payment-Method'] = 'own-key';
  } catch {
    // Unreadable billing settings leave the header out.
  }
  return headers;
}
