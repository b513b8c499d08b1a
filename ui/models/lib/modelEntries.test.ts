import { describe, expect, it } from 'vitest';
import type { AllowedModelsResult } from '../api/allowedModels';
import type { ModelPreference } from '../api/modelPreferences';
import { availableModels, displayableModels, displayModels, type ModelAccess, type ModelEntry } from './modelEntries';

const model = (id: string, over: Partial<ModelEntry> = {}): ModelEntry => ({
  id, name: id, provider: 'OpenAI', providerKey: 'openai', inputPricePer1k: 0, outputPricePer1k: 0, available: true, ...over,
});
const pref = (modelId: string, over: Partial<ModelPreference> = {}): ModelPreference => ({
  modelId, isHidden: false, isFavorite: false, sortOrder: null, lastUsedUtc: null, ...over,
});
const credits: ModelAccess = { apiMode: 'vanto-credits', providerKeys: [], creditBalance: 10 };
const ownKey: ModelAccess = { apiMode: 'own-key', providerKeys: [{ provider: 'openai', active: true }, { provider: 'anthropic', active: false }], creditBalance: 0 };

describe('availableModels', () => {
  const models = [model('a'), model('b', { available: false }), model('c', { providerKey: 'anthropic', provider: 'Anthropic' })];
  it.each([
    ['credits: every available model', credits, ['a', 'c']],
    ['own key: only providers with an active key', ownKey, ['a']],
  ])('%s', (_n, access, expected) => expect(availableModels(models, access).map((m) => m.id)).toEqual(expected));
});

describe('preference order', () => {
  it.each([
    ['a favourite without order before a non-favourite with order 1', [pref('b', { isFavorite: true }), pref('a', { sortOrder: 1 })], ['b', 'a']],
    ['orders 2 and 1 come as 1, 2', [pref('a', { sortOrder: 2 }), pref('b', { sortOrder: 1 })], ['b', 'a']],
    ['with an order before without', [pref('b', { sortOrder: 9 })], ['b', 'a']],
    ['the one used last first', [pref('a', { lastUsedUtc: '2024-01-01T00:00:00Z' }), pref('b', { lastUsedUtc: '2024-06-01T00:00:00Z' })], ['b', 'a']],
    ['never used by name', [], ['a', 'b']],
  ])('%s', (_n, preferences, expected) => {
    expect(displayModels([model('b'), model('a')], preferences, credits).map((m) => m.id)).toEqual(expected);
  });

  it('leaves hidden models out', () => {
    expect(displayModels([model('a'), model('b')], [pref('a', { isHidden: true })], credits).map((m) => m.id)).toEqual(['b']);
  });
});

describe('displayableModels', () => {
  const allowed = (over: Partial<AllowedModelsResult>): AllowedModelsResult => ({ allowedModelIds: [], filteredBy: 'credit', meta: {}, ...over });
  const reasonOf = (m: ModelEntry, a: AllowedModelsResult | null, access: ModelAccess = credits) => {
    const { id: _i, name: _n, provider: _p, providerKey: _k, inputPricePer1k: _x, outputPricePer1k: _y, available: _v, ...rest } =
      displayableModels([m], [], a, access)[0]!;
    return rest;
  };
  const metaOf = (id: string, reason: string | null, isDeprecated = false) => ({ [id]: { id, availableForUser: false, unavailableReason: reason, isDeprecated } });

  it.each([
    ['meta deprecated', model('a'), allowed({ meta: metaOf('a', null, true) }), { disabledReason: 'deprecated' }],
    ['meta reason deprecated', model('a'), allowed({ meta: metaOf('a', 'deprecated') }), { disabledReason: 'deprecated' }],
    ['no provider key', model('a'), allowed({ meta: metaOf('a', 'no_provider_key') }), { disabledReason: 'no-provider-key', missingProvider: 'OpenAI', unavailableReason: 'no_provider_key' }],
    ['no master key', model('a'), allowed({ meta: metaOf('a', 'no_provider_master_key') }), { disabledReason: 'no-provider-key', missingProvider: 'OpenAI', unavailableReason: 'no_provider_master_key' }],
    ['other reason', model('a'), allowed({ meta: metaOf('a', 'region') }), { disabledReason: 'not-allowed-for-customer-type', filteredBy: 'credit', unavailableReason: 'region' }],
    ['no reason text', model('a'), allowed({ meta: metaOf('a', null) }), { disabledReason: 'not-allowed-for-customer-type', filteredBy: 'credit', unavailableReason: 'not_allowed_for_customer_type' }],
    ['missing from an empty allowed list', model('a'), allowed({}), { disabledReason: 'not-allowed-for-customer-type', filteredBy: 'credit' }],
    ['allowed', model('a'), allowed({ allowedModelIds: ['a'] }), {}],
    ['no filter and unavailable', model('a', { available: false }), null, { disabledReason: 'deprecated' }],
    ['no filter, credits, balance 10', model('a'), null, {}],
  ])('%s', (_n, m, a, expected) => expect(reasonOf(m, a)).toEqual(expected));

  it.each([
    ['credits with balance 0', { ...credits, creditBalance: 0 }, model('a'), { disabledReason: 'low-balance' }],
    ['credits with a negative balance', { ...credits, creditBalance: -1 }, model('a'), { disabledReason: 'low-balance' }],
    ['own key without an active key, balance ignored', ownKey, model('c', { providerKey: 'anthropic', provider: 'Anthropic' }), { disabledReason: 'no-provider-key', missingProvider: 'Anthropic' }],
    ['own key with an active key and no balance', ownKey, model('a'), {}],
  ])('%s', (_n, access, m, expected) => expect(reasonOf(m, null, access)).toEqual(expected));

  it('puts usable models first, each part in preference order, hidden ones left out', () => {
    const list = displayableModels(
      [model('d', { available: false }), model('c'), model('b'), model('a')],
      [pref('a', { isHidden: true }), pref('d', { isFavorite: true })],
      null,
      credits,
    );
    expect(list.map((m) => m.id)).toEqual(['b', 'c', 'd']);
  });
});
