// The automatic conversation title, asked of the gateway once a
// conversation reaches its fifth user message.
import type { ChatMessage } from '../../data/chatRecords';
import { DEFAULT_GATEWAY_ORIGIN } from '../../data/defaults';
import { getCredential } from '../../data/secrets/credentials';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { chatCompletion, type ChatCompletionMessage } from '../../models/api/chatCompletion';
import { useChatStore } from '../stores/chatStore';
import { AUTO_TITLE_USER_TURNS } from './prompts';

export const TITLE_MODEL = 'gpt-4o-mini';

export const TITLE_PROMPT = [
  'You will read the last few turns of a chat conversation and return a short, descriptive title for it.',
  '',
  'Rules:',
  '- 3 to 5 words maximum',
  '- No quotes, no punctuation at the end',
  '- Match the language the USER writes in (Norwegian → Norwegian title, English → English title)',
  '- Capture the actual topic, not generic words like "Chat" or "Question"',
  '- Return ONLY the title, nothing else',
].join('\n');

export function buildTitleMessages(messages: readonly ChatMessage[]): ChatCompletionMessage[] {
  return [
    { role: 'system', content: TITLE_PROMPT },
    ...messages.slice(-4).map((m): ChatCompletionMessage => ({
      role: m.role === 'assistant' ? 'assistant' : 'user',
      content: m.content.slice(0, 400),
    })),
    { role: 'user', content: 'Now write the title for this conversation. Reply with the title only.' },
  ];
}

export function cleanTitle(raw: string): string {
  let s = raw.trim();
  s = s.replace(/^["'`]+/, '').replace(/(?<!["'`])["'`]+$/, '').trim();
  s = s.replace(/^title:\s*/i, '').trim();
  s = s.replace(/(?<![.!?])[.!?]+$/, '').trim();
  const words = s.split(/\s+/).filter(Boolean);
  if (words.length > 8) s = words.slice(0, 8).join(' ');
  if (s.length > 60) s = s.slice(0, 60);
  return s;
}

export async function generateTitle(messages: readonly ChatMessage[]): Promise<string | null> {
  if (messages.length === 0) return null;
  const { vantoEndpoint, vantoApiKey } = useSettingsStore.getState();
  const base = vantoEndpoint || DEFAULT_GATEWAY_ORIGIN;
  let key = vantoApiKey;
  if (!key) {
    try {
      key = (await getCredential('VANTO_API_KEY')) ?? '';
    } catch {
      return null;
    }
  }
  if (!key) return null;
  try {
    const answer = await chatCompletion(base, key, buildTitleMessages(messages), TITLE_MODEL);
    if (answer.status < 200 || answer.status > 299) return null;
    const content = answer.data.choices?.[0]?.message?.content;
    const title = cleanTitle(typeof content === 'string' ? content : '');
    return title.length >= 2 ? title : null;
  } catch {
    return null;
  }
}

export async function maybeAutoTitle(conversationId: string): Promise<void> {
  await useChatStore.getState().completeHistory();
  const store = useChatStore.getState();
  const conversation = store.conversations.find((c) => c.id === conversationId);
  if (!conversation || conversation.autoTitled === false) return;
  const own = store.messages.filter((m) => m.convId === conversationId);
  if (own.filter((m) => m.role === 'user').length !== AUTO_TITLE_USER_TURNS) return;
  const title = await generateTitle(own);
  if (!title) return;
  const now = useChatStore.getState().conversations.find((c) => c.id === conversationId);
  if (now && now.autoTitled !== false && now.title !== title) await useChatStore.getState().setAutoTitle(conversationId, title);
}
