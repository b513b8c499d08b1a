// The demo prompts: their ids and kinds; labels and texts are in the dictionary.

export const DEMO_CATEGORIES = ['short', 'business', 'long', 'reasoning', 'recall', 'norwegian'] as const;
export type DemoCategory = (typeof DEMO_CATEGORIES)[number];

const KINDS: DemoCategory[] = [
  'short', 'short', 'short',
  'business', 'business', 'business', 'business', 'business',
  'long', 'long', 'long', 'long',
  'reasoning', 'reasoning', 'reasoning',
  'recall', 'recall',
  'norwegian', 'norwegian', 'norwegian',
];

export const DEMO_MESSAGES: readonly { id: string; category: DemoCategory }[] = KINDS.map((category, i) => ({
  id: `m${String(i + 1).padStart(2, '0')}`,
  category,
}));

/** About four characters a token, at least one. */
export function estimatePromptTokens(text: string): number {
  return Math.max(1, Math.ceil(text.length / 4));
}

/** Folded when longer than 3 lines or 240 characters. */
export function isCollapsible(text: string): boolean {
  return text.split('\n').length > 3 || text.length > 240;
}
