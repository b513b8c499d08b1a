// Local conversation changes handed to the maker's service through the
// outbox. Each row names the user who queued it, so it is only ever sent
// under that user's account.
import type { ChatMessage, Conversation } from '../chatRecords';
import { getCurrentUserId } from '../access/currentUser';
import { enqueueOutbox, processOutbox, type OutboxRequest } from '../outbox/outbox';
import { useSettingsStore } from '../settings/settingsStore';

export const CONVERSATIONS_PATH = '/api/ai/conversations';

/** The user whose changes travel: connected and with a stored id, else none. */
export async function syncUserId(): Promise<string | null> {
  if (!useSettingsStore.getState().isConnectedToQuorlan) return null;
  const user = await getCurrentUserId();
  return user || null;
}

export const conversationPath = (id: string) => `${CONVERSATIONS_PATH}/${encodeURIComponent(id)}`;

async function enqueueSync(request: OutboxRequest): Promise<void> {
  try {
    const user = await syncUserId();
    if (!user) return;
    await enqueueOutbox({ ...request, owner: user });
    void processOutbox().catch(() => {});
  } catch (e) {
    console.error('[aiSync] enqueue failed:', e);
  }
}

export function syncCreateConversation(c: Conversation): Promise<void> {
  return enqueueSync({ endpoint: CONVERSATIONS_PATH, method: 'POST', body: { id: c.id, title: c.title }, kind: 'ai-conv-create' });
}

export function syncConversationTitle(id: string, title: string, autoTitled: boolean): Promise<void> {
  return enqueueSync({ endpoint: conversationPath(id), method: 'PATCH', body: { title, autoTitled }, kind: 'ai-conv-title', dedupeKey: id });
}

export function syncDeleteConversation(id: string): Promise<void> {
  return enqueueSync({ endpoint: conversationPath(id), method: 'DELETE', kind: 'ai-conv-delete', dedupeKey: id });
}

export function syncMessage(m: ChatMessage): Promise<void> {
  return enqueueSync({
    endpoint: `${conversationPath(m.convId)}/messages`,
    method: 'POST',
    body: { messages: [{ id: m.id, role: m.role, content: m.content, ts: m.ts }] },
    kind: 'ai-msg',
  });
}
