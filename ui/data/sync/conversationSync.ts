// Hand-off of local conversation changes to the maker's service. The
// conversation-sync work fills these in; until then nothing is queued.
import type { ChatMessage, Conversation } from '../chatRecords';

export async function syncCreateConversation(_conversation: Conversation): Promise<void> {}

export async function syncConversationTitle(_id: string, _title: string, _autoTitled: boolean): Promise<void> {}

export async function syncDeleteConversation(_id: string): Promise<void> {}

export async function syncMessage(_message: ChatMessage): Promise<void> {}

/** Pulls remote changes of one conversation's messages; resolves how many new ones were stored. */
export async function pullMessages(_convId: string): Promise<number> {
  return 0;
}
