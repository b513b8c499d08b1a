// Which provider a pasted key belongs to, and the names the key pages show.
import type { ProviderGroup } from '../../models/api/allowedModels';

export const PROVIDER_DISPLAY_NAMES: Record<string, string> = {
  openai: 'OpenAI',
  anthropic: 'Anthropic',
  google: 'Google',
  xai: 'xAI',
  groq: 'Groq',
  cohere: 'Cohere',
};

// The providers' published key prefixes, checked in this order: Anthropic's
// starts with OpenAI's, so it goes first. Google's is compared as typed.
// Cohere publishes no prefix, so a Cohere key is never recognised here.
const LOWER_CASE_PREFIXES: [string, string][] = [
  ['sk-ant-', 'anthropic'],
  ['sk-', 'openai'],
];
const GOOGLE_PREFIX = 'AIza';
const LATER_PREFIXES: [string, string][] = [
  ['xai-', 'xai'],
  ['gsk_', 'groq'],
];

export function detectKeyProvider(text: string): string | null {
  const key = text.trim();
  if (!key) return null;
  const lower = key.toLowerCase();
  for (const [prefix, id] of LOWER_CASE_PREFIXES) if (lower.startsWith(prefix)) return id;
  if (key.startsWith(GOOGLE_PREFIX)) return 'google';
  for (const [prefix, id] of LATER_PREFIXES) if (lower.startsWith(prefix)) return id;
  return null;
}

export const KEY_PLACEHOLDER = 'sk-… · sk-ant-… · AIza… · xai-…';

export function providerName(id: string, groups: ProviderGroup[]): string {
  return groups.find((g) => g.provider_id === id)?.provider_name || PROVIDER_DISPLAY_NAMES[id] || id;
}
