// A readable "Provider / Model" name for a model id or a provider/model pair.

const PROVIDER_NAMES: Record<string, string> = {
  anthropic: 'Anthropic',
  openai: 'OpenAI',
  google: 'Google',
  mistral: 'Mistral',
  xai: 'xAI',
  deepseek: 'DeepSeek',
  meta: 'Meta',
};

const PREFIX_PROVIDERS: [string[], string][] = [
  [['claude-'], 'anthropic'],
  [['gpt-', 'o1', 'o3'], 'openai'],
  [['gemini-'], 'google'],
  [['mistral-', 'mixtral-'], 'mistral'],
  [['grok-'], 'xai'],
  [['deepseek-'], 'deepseek'],
  [['llama'], 'meta'],
];

const WORD = /-(opus|sonnet|haiku|flash|pro|nano|turbo|mini|large|small)/gi;

function providerOf(modelId: string): string {
  const lower = modelId.toLowerCase();
  return PREFIX_PROVIDERS.find(([prefixes]) => prefixes.some((p) => lower.startsWith(p)))?.[1] ?? '';
}

function prettyModel(model: string): string {
  return model
    .replace(/^claude-/i, 'Claude ')
    .replace(/^gpt-/i, 'GPT-')
    .replace(/^gemini-/i, 'Gemini ')
    .replace(WORD, (_, word: string) => ` ${word[0]!.toUpperCase()}${word.slice(1).toLowerCase()}`);
}

export function providerDisplayName(text: string): string {
  const slash = text.indexOf('/');
  const provider = slash >= 0 ? text.slice(0, slash) : providerOf(text);
  const model = slash >= 0 ? text.slice(slash + 1) : text;
  const key = provider.toLowerCase();
  const providerName = Object.hasOwn(PROVIDER_NAMES, key) ? PROVIDER_NAMES[key]! : provider;
  const pretty = prettyModel(model);
  if (providerName && pretty) return `${providerName} / ${pretty}`;
  return pretty || providerName;
}
