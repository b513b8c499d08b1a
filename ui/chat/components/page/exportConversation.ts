// A conversation written to a JSON file the user picks.
import { saveDialog, writeTextFile } from '../../../bridge/host';
import { loadMessages } from '../../../data/access/messages';
import type { Conversation } from '../../../data/chatRecords';
import { useChatStore } from '../../stores/chatStore';

/** Every run of characters other than ASCII letters and digits becomes one dash. */
export function exportFileName(title: string): string {
  return `${(title || 'conversation').replace(/[^A-Za-z0-9]+/g, '-')}.json`;
}

/** Writes the file, or nothing when the dialog is cancelled; a failure is thrown to the caller. */
export async function exportConversation(conversation: Conversation): Promise<void> {
  await useChatStore.getState().completeHistory();
  const chat = useChatStore.getState();
  const held = chat.messages.filter((m) => m.convId === conversation.id);
  // Held rows that are only the newest (their older ones failed to load) are not the whole conversation.
  const whole = held.length > 0 && chat.olderHistory?.convId !== conversation.id;
  const messages = whole ? held : await loadMessages(conversation.id);
  const contents = JSON.stringify({ conversation, messages, exportedAt: new Date().toISOString() }, null, 2);
  const path = await saveDialog({ defaultPath: exportFileName(conversation.title), filters: [{ name: 'JSON', extensions: ['json'] }] });
  if (path === null) return;
  await writeTextFile(path, contents);
}
