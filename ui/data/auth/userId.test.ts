import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadSetting } from '../access/settingsTable';
import { getDb } from '../db/database';
import { DEFAULT_SETTINGS, useSettingsStore } from '../settings/settingsStore';
import { claimsFor, installAuthHost, makeIdToken, type AuthHost } from '../../test/authTestKit';
import { carryForwardHistoryOnLogin, syncUserIdFromIdToken } from './userId';

let data: AuthHost;
const TABLES = ['conversations', 'messages', 'knowledge_docs', 'lab_results', 'analytics_events'];

beforeEach(async () => {
  data = installAuthHost();
  useSettingsStore.setState(DEFAULT_SETTINGS);
  await getDb();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  data.sqlite.close();
});

const setting = (key: string, value: string) =>
  data.sqlite.raw.prepare('INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)').run(key, value);
const owners = () =>
  TABLES.map((t) => (data.sqlite.raw.prepare(`SELECT user_id FROM ${t}`).all() as { user_id: string }[]).map((r) => r.user_id));

function seedRows(userId: string) {
  const raw = data.sqlite.raw;
  raw.pragma('foreign_keys = OFF');
  // Every column but the key and user_id may be left to its default or null.
  for (const table of TABLES) {
    const cols = raw.prepare(`PRAGMA table_info(${table})`).all() as { name: string; notnull: number; pk: number; dflt_value: unknown }[];
    const required = cols.filter((c) => (c.notnull || c.pk) && c.dflt_value === null && c.name !== 'user_id');
    const names = [...required.map((c) => c.name), 'user_id'];
    raw.prepare(`INSERT INTO ${table} (${names.join(', ')}) VALUES (${names.map(() => '?').join(', ')})`)
      .run(...required.map((c) => `${table}-${c.name}`), userId);
  }
  raw.pragma('foreign_keys = ON');
}

describe('carryForwardHistoryOnLogin', () => {
  it.each([
    ['the same e-mail in other letter case', 'Ann@Example.org', 'new'],
    ['another e-mail', 'bob@example.org', 'old'],
    ['an empty e-mail', '', 'old'],
  ])('with %s', async (_name, email, owner) => {
    setting('USER_ID', 'old');
    setting('USER_EMAIL', 'ann@example.org');
    seedRows('old');
    await carryForwardHistoryOnLogin('new', email);
    expect(owners()).toEqual(TABLES.map(() => [owner]));
    expect(await loadSetting('USER_ID')).toBe('old');
  });
});

describe('syncUserIdFromIdToken', () => {
  it.each([
    ['the same e-mail', 'ann@example.org', 'new'],
    ['another e-mail', 'bob@example.org', 'old'],
    ['no stored e-mail', '', 'old'],
  ])('with %s moves history only between ids of one address', async (_name, storedEmail, owner) => {
    setting('USER_ID', 'old');
    setting('USER_EMAIL', storedEmail);
    seedRows('old');
    data.creds.entries.set('ID_TOKEN', makeIdToken(claimsFor({ sub: 'new', email: 'ANN@example.org' })));
    await syncUserIdFromIdToken();
    expect(owners()).toEqual(TABLES.map(() => [owner]));
    expect(await loadSetting('USER_ID')).toBe('new');
    expect(await loadSetting('USER_EMAIL')).toBe('ANN@example.org');
  });

  it.each([
    ['no id token', null],
    ['an expired id token', makeIdToken(claimsFor({ sub: 'new', exp: 1 }))],
    ['an id token of another issuer', makeIdToken(claimsFor({ sub: 'new', iss: 'https://evil.example' }))],
  ])('changes nothing with %s', async (_name, token) => {
    setting('USER_ID', 'old');
    if (token) data.creds.entries.set('ID_TOKEN', token);
    await syncUserIdFromIdToken();
    expect(await loadSetting('USER_ID')).toBe('old');
  });

  it('logs and swallows a database failure', async () => {
    data.creds.entries.set('ID_TOKEN', makeIdToken(claimsFor({ sub: 'new' })));
    data.sqlite.failExecute = (q) => (q.startsWith('INSERT OR REPLACE INTO settings') ? 'database is locked' : null);
    await expect(syncUserIdFromIdToken()).resolves.toBeUndefined();
    expect(console.warn).toHaveBeenCalledWith('[auth] syncUserIdFromIdToken failed:', 'database is locked');
  });
});
