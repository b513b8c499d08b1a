// What the quick-chat page needs from the chat feature, handed in by the app
// layer: this window's chat store, the composer's system prompt and quick commands.
import type { ChatMessage, Conversation } from '../data/chatRecords';

export interface QuickCommandChoice {
  id: string;
  labelKey: string;
  descriptionKey: string | null;
  prefix: string;
}

export interface QuickChatServices {
  selectedModelId(): string;
  addConversation(conversation: Conversation): Promise<void>;
  addMessage(message: ChatMessage): Promise<void>;
  /** Makes the conversation active and reads it back from the database. */
  setActiveConversation(id: string): void;
  systemPrompt(language: string): string;
  commands: readonly QuickCommandChoice[];
}
