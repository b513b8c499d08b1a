import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadSetting } from '../access/settingsTable';
import { DEFAULT_SETTINGS, useSettingsStore } from '../settings/settingsStore';
import { answer } from '../../test/dataHost';
import { installAuthHost, SITE, type AuthHost } from '../../test/authTestKit';
import { EXPIRES_AT_ITEM } from './tokens';
import { fetchProfile, fetchVantoKey, parseUserProfile, probeKeyEndpoint, probeProfileEndpoint } from './profile';

let data: AuthHost;

beforeEach(() => {
  data = installAuthHost({ AUTH_TOKEN: 'at' });
  localStorage.setItem(EXPIRES_AT_ITEM, String(Date.now() + 3_600_000));
  useSettingsStore.setState(DEFAULT_SETTINGS);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'debug').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  data.sqlite.close();
});

describe('parseUserProfile', () => {
  it('gives the defaults for an empty reply', () => {
    expect(parseUserProfile({})).toEqual({
      email: '', name: '', userId: '', creditBalance: 0, bonusRemainingUsd: 0, totalAvailableUsd: 0, lowBalanceLevel: null,
      enterpriseDiscountPct: null, enterpriseDiscountReason: null, enterpriseDiscountSetAt: null, firstPurchaseAt: null,
      preferredLanguage: null, preferredCurrency: 'auto', isAgent: false, ownAgentCode: null, agentApplicationStatus: 'none',
    });
  });

  it.each([
    ['name from displayName', { displayName: 'Ann' }, { name: 'Ann' }],
    ['userId from userId', { userId: 'u9' }, { userId: 'u9' }],
    ['credits', { credits: { balance: 5, bonusRemainingUsd: 1, usdToNokRate: 10.5, lowBalanceLevel: 'warn' } },
      { creditBalance: 5, bonusRemainingUsd: 1, totalAvailableUsd: 5, usdToNokRate: 10.5, lowBalanceLevel: 'warn' }],
    ['an unknown balance level and a zero rate', { credits: { lowBalanceLevel: 'low', usdToNokRate: 0 } }, { lowBalanceLevel: null }],
    ['agent fields of the agent object', { assignedAgent: { id: 'a1', code: 'AG' } }, { agentId: 'a1', agentCode: 'AG' }],
    ['top-level agent fields first', { agent_code: 'TOP', agent: { code: 'NESTED' } }, { agentCode: 'TOP' }],
    ['memberSince', { memberSince: '2024-01-01' }, { memberSince: '2024-01-01' }],
    ['discount in snake case', { enterprise_discount_pct: 12, enterprise_discount_reason: 'deal' },
      { enterpriseDiscountPct: 12, enterpriseDiscountReason: 'deal' }],
    ['a zero discount', { enterpriseDiscountPct: 0 }, { enterpriseDiscountPct: null }],
    ['culture nb-NO', { preferredCulture: 'nb-NO' }, { preferredLanguage: 'nb' }],
    ['culture en', { preferred_culture: 'en' }, { preferredLanguage: 'en' }],
    ['culture de', { preferredCulture: 'de' }, { preferredLanguage: null }],
    ['currency null', { preferredCurrency: null }, { preferredCurrency: 'auto' }],
    ['currency nok', { preferredCurrency: 'nok' }, { preferredCurrency: 'nok' }],
    ['currency empty', { preferredCurrency: '' }, { preferredCurrency: 'auto' }],
    ['currency gbp', { preferredCurrency: 'gbp' }, { preferredCurrency: null }],
    ['currency as a number', { preferredCurrency: 5 }, { preferredCurrency: null }],
    ['agent status and own code', { isAgent: true, ownAgentCode: 'OWN', agentApplicationStatus: 'approved' },
      { isAgent: true, ownAgentCode: 'OWN', agentApplicationStatus: 'approved' }],
    ['isAgent as text', { isAgent: 'true' }, { isAgent: false }],
    ['hasActiveVantoKey', { hasActiveVantoKey: false }, { hasActiveVantoKey: false }],
  ])('reads %s', (_name, reply, expected) => {
    expect(parseUserProfile(reply)).toMatchObject(expected);
  });
});

describe('fetchProfile', () => {
  it('reads api/me with the bearer token and saves the agent id', async () => {
    data.routes['/api/me'] = () => answer(200, JSON.stringify({ id: 'u1', email: 'a@b', agentId: 'ag-1' }));
    expect(await fetchProfile()).toMatchObject({ userId: 'u1', email: 'a@b', agentId: 'ag-1' });
    expect(data.requestsTo('/api/me')[0]).toMatchObject({
      url: `${SITE}/api/me`,
      method: 'GET',
      headers: { Authorization: 'Bearer at', Accept: 'application/json' },
    });
    expect(await loadSetting('AGENT_ID')).toBe('ag-1');
  });

  it.each([
    ['a 401', () => answer(401, '{"error":"invalid_token"}')],
    ['a body that is not JSON', () => answer(200, 'oops')],
    ['a bridge failure', () => Promise.reject('HTTP request failed')],
  ])('gives null on %s', async (_name, reply) => {
    data.routes['/api/me'] = reply;
    expect(await fetchProfile()).toBeNull();
  });

  it('gives null without a token and sends nothing', async () => {
    data.creds.entries.clear();
    expect(await fetchProfile()).toBeNull();
    expect(data.requests).toEqual([]);
  });
});

describe('fetchVantoKey and the probes', () => {
  it.each([
    [{}, `${SITE}/api/account/vanto-key?app=tvk`, '{"vantoKey":"tvk_secretkey"}', 'tvk_secretkey'],
    [{ issue: true }, `${SITE}/api/account/vanto-key?app=tvk&issue=true`, '{"vantoKey":"tvk_k"}', 'tvk_k'],
    [{}, `${SITE}/api/account/vanto-key?app=tvk`, '{"vantoKey":""}', null],
    [{}, `${SITE}/api/account/vanto-key?app=tvk`, 'not json', null],
  ])('fetchVantoKey(%o)', async (options, url, body, key) => {
    data.routes['/api/account/vanto-key'] = () => answer(200, body);
    expect(await fetchVantoKey(options)).toBe(key);
    expect(data.requests[0]).toMatchObject({ url, headers: { Authorization: 'Bearer at' } });
  });

  it('shows where the product key is without showing the key', async () => {
    data.routes['/api/account/vanto-key'] = () => answer(200, '{"vantoKey":"tvk_0123456789abcdef"}');
    const probe = await probeKeyEndpoint();
    expect(probe).toMatchObject({ hasToken: true, status: 200, parsedVantoKeyPrefix: 'tvk_0123…' });
    expect(probe.bodyPreview).toBe('{"vantoKey":"tvk_0123…"}');
  });

  it('probes the profile for agent fields', async () => {
    data.routes['/api/me'] = () => answer(200, JSON.stringify({ id: 'u', agent: { id: 'a1' }, agentProfile: { agentCode: 'C' } }));
    expect(await probeProfileEndpoint()).toMatchObject({
      status: 200, topLevelKeys: ['id', 'agent', 'agentProfile'], agentIdFound: 'a1', agentCodeFound: 'C',
    });
  });

  it('probes without a token', async () => {
    data.creds.entries.clear();
    expect(await probeProfileEndpoint()).toEqual({ url: `${SITE}/api/me`, hasToken: false, status: 0, error: 'no access token' });
  });
});
