// What the pages read from the chat: the frame hands it in, since features
// never import each other.
import type { ChatMessage, Conversation } from '../data/chatRecords';

export interface MemoryPointFigure {
  turn: number;
  memory: number;
  compressionRatio?: number;
}

export interface ChatFigures {
  messages: ChatMessage[];
  conversations: Conversation[];
  memoryPoints: MemoryPointFigure[];
  totalTokensSaved: number;
  setPendingSeedPrompt(prompt: { text: string; autoSend: boolean }): void;
}

export const NO_CHAT: ChatFigures = {
  messages: [],
  conversations: [],
  memoryPoints: [],
  totalTokensSaved: 0,
  setPendingSeedPrompt: () => {},
};
