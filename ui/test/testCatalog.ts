// A small catalogue for tests of the chat API and the model store.
import type { CatalogBootstrap } from '../models/api/catalog';

export const TEST_CATALOG: CatalogBootstrap = {
  providers: [
    { id: 'vanto', display_name: 'Vanto', api_base_url: 'https://api.quorlan.example', api_key_regex: '', api_key_prefix: 'tvk_' },
    { id: 'openai', display_name: 'OpenAI', api_base_url: 'https://api.openai.com', api_key_regex: '^sk-(?!ant-)', api_key_prefix: 'sk-' },
    { id: 'anthropic', display_name: 'Anthropic', api_base_url: 'https://api.anthropic.com', api_key_regex: '^sk-ant-', api_key_prefix: 'sk-ant-' },
    { id: 'google', display_name: 'Google', api_base_url: 'https://generativelanguage.googleapis.com/v1beta/openai', api_key_regex: '^AIza', api_key_prefix: '' },
    { id: 'mistral', display_name: 'Mistral', api_base_url: 'https://api.mistral.ai', api_key_regex: '([', api_key_prefix: 'mis-' },
  ],
  models: [
    { id: 'gpt-4o-mini', display_name: 'GPT-4o mini', provider_id: 'openai', input_price_per_1k_usd: 0.00015, output_price_per_1k_usd: 0.0006, is_deprecated: false, categories: ['fast'], tier: 'fast', max_context_tokens: 128000, max_output_tokens: 16384 },
    { id: 'claude-sonnet', display_name: 'Claude Sonnet', provider_id: 'anthropic', input_price_per_1k_usd: 0.003, output_price_per_1k_usd: 0.015, is_deprecated: false, tier: 'premium', max_context_tokens: 200000, max_output_tokens: 8192 },
    { id: 'claude-old', display_name: 'Claude Old', provider_id: 'anthropic', input_price_per_1k_usd: 0.001, output_price_per_1k_usd: 0.002, is_deprecated: true, tier: 'budget', max_context_tokens: 100000, max_output_tokens: 0 },
    { id: 'vanto-auto', display_name: 'Vanto Auto', provider_id: 'vanto', input_price_per_1k_usd: 0.001, output_price_per_1k_usd: 0.002, is_deprecated: false, tier: 'standard', max_context_tokens: 128000, max_output_tokens: 4096 },
  ],
  defaults: { vanto: 'vanto-auto', openai: 'gpt-4o-mini', anthropic: 'claude-sonnet' },
  categories: [{ code: 'fast', display_name_en: 'Fast', display_name_nb: 'Rask' }],
};
