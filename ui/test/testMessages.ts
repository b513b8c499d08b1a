import type { ChatMessage } from '../data/chatRecords';

export const answer = (over: Partial<ChatMessage> = {}): ChatMessage => ({
  id: 'a1',
  convId: 'c1',
  role: 'assistant',
  content: 'Hello',
  ts: '2024-01-01T00:00:00.000Z',
  tokensSaved: 0,
  recallCount: 0,
  ...over,
});

export const question = (over: Partial<ChatMessage> = {}): ChatMessage =>
  answer({ id: 'u1', role: 'user', content: 'Hi', ...over });
