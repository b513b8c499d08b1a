import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../test/fakeHost';
import { installSqliteHost, type SqliteHost } from '../../test/sqliteHost';
import { getDb } from './database';
import { compareDbVersions } from './schema';
import { resetModuleStates } from '../../shared/state/moduleState';

let host: FakeHost;
let sqlite: SqliteHost;

beforeEach(() => {
  resetModuleStates('database');
  host = installFakeHost();
  sqlite = installSqliteHost(host);
});
afterEach(() => sqlite.close());

const tables = () =>
  sqlite.raw
    .prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid")
    .all()
    .map((r: any) => r.name);
const columns = (table: string) => sqlite.raw.prepare(`PRAGMA table_info(${table})`).all().map((r: any) => r.name);
const setting = (key: string) => (sqlite.raw.prepare('SELECT value FROM settings WHERE key = ?').get(key) as any)?.value;

// The schema as a file of version 1.4.0 had it: no user_id, auto_titled or later columns.
function makeFixture(version: string, userId: string) {
  sqlite.raw.exec(`
    CREATE TABLE conversations (id TEXT PRIMARY KEY, title TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
    CREATE TABLE messages (id TEXT PRIMARY KEY, conv_id TEXT NOT NULL REFERENCES conversations(id), role TEXT NOT NULL,
      content TEXT NOT NULL, tokens_saved INTEGER DEFAULT 0, recall_count INTEGER DEFAULT 0, compression_ratio REAL DEFAULT 0,
      original_tokens INTEGER DEFAULT 0, compressed_tokens INTEGER DEFAULT 0, cost_with_vanto REAL DEFAULT 0,
      cost_without_vanto REAL DEFAULT 0, model_used TEXT, routing_reason TEXT, recall_keywords TEXT, ts TEXT NOT NULL,
      kvr_data TEXT, customer_charge REAL DEFAULT 0, gross_savings REAL DEFAULT 0, balance_after REAL,
      customer_savings REAL DEFAULT 0, quorlan_profit REAL DEFAULT 0, customer_type TEXT);
    CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
    CREATE TABLE knowledge_docs (id TEXT PRIMARY KEY, filename TEXT NOT NULL, content TEXT NOT NULL, pinned INTEGER DEFAULT 0, created_at TEXT NOT NULL);
    INSERT INTO conversations VALUES ('c1', 'T', '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z');
    INSERT INTO messages (id, conv_id, role, content, ts) VALUES ('m1', 'c1', 'user', 'hi', '2024-01-01T00:00:00Z');
    INSERT INTO knowledge_docs VALUES ('k1', 'a.txt', 'x', 0, '2024-01-01T00:00:00Z');
  `);
  const put = sqlite.raw.prepare('INSERT INTO settings (key, value) VALUES (?, ?)');
  for (const [k, v] of [
    ['DB_VERSION', version],
    ['USER_ID', userId],
    ['AUTH_TOKEN', 'old-token'],
    ['PROVIDER_API_KEY', 'sk-old'],
    ['VANTO_ENDPOINT', 'https://custom.example'],
    ['language', 'nb'],
  ]) {
    put.run(k, v);
  }
}

describe('a fresh database', () => {
  it('gets the twelve tables, the indexes, WAL, the default rows and the current version', async () => {
    await getDb();
    expect(tables()).toEqual([
      'conversations', 'messages', 'settings', 'lab_results', 'knowledge_docs', 'analytics_events', 'models',
      'help_articles', 'help_faq', 'outbox', 'audit_log', 'lab_test_definitions',
    ]);
    expect(columns('messages')).toHaveLength(34);
    expect(columns('conversations')).toEqual(['id', 'title', 'created_at', 'updated_at', 'auto_titled', 'user_id']);
    expect(columns('models').slice(-2)).toEqual(['user_id', 'categories']);
    const indexes = sqlite.raw
      .prepare("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY name")
      .all()
      .map((r: any) => r.name);
    expect(indexes).toEqual([
      'idx_analytics_user_ts', 'idx_audit_log_user_ts', 'idx_conversations_user_updated', 'idx_messages_conv_ts',
      'idx_messages_user_role_ts', 'idx_outbox_due',
    ]);
    expect(sqlite.raw.pragma('journal_mode', { simple: true })).toBe('wal');
    expect(setting('DB_VERSION')).toBe('1.11.0');
    expect(Object.fromEntries(sqlite.raw.prepare('SELECT key, value FROM settings').all().map((r: any) => [r.key, r.value]))).toEqual({
      USER_ID: '',
      USER_EMAIL: '',
      AGENT_ID: '',
      VANTO_ENDPOINT: 'https://api.quorlan.example',
      RO1_AUTH_URL: 'https://quorlan.example/api/auth',
      theme: 'dark',
      language: 'en',
      DB_VERSION: '1.11.0',
    });
  });

  it('shares one opening between concurrent first callers', async () => {
    const [a, b] = await Promise.all([getDb(), getDb()]);
    expect(a).toBe(b);
    expect(host.callsOf('plugin:sql|load')).toEqual([{ db: 'sqlite:tvk.db' }]);
    const creates = host.callsOf('plugin:sql|execute').filter((p: any) => p.query.includes('CREATE TABLE IF NOT EXISTS conversations'));
    expect(creates).toHaveLength(1);
    expect(await getDb()).toBe(a);
  });

  it('runs a second time against an up-to-date file without change', async () => {
    await getDb();
    resetModuleStates('database');
    await getDb();
    expect(columns('messages')).toHaveLength(34);
    expect(setting('DB_VERSION')).toBe('1.11.0');
  });
});

describe('migration', () => {
  it('brings a 1.4.0 file up to date, back-fills user_id and removes secret rows', async () => {
    makeFixture('1.4.0', 'u1');
    await getDb();
    expect(columns('messages')).toHaveLength(34);
    expect(columns('conversations')).toContain('auto_titled');
    expect(sqlite.raw.prepare('SELECT user_id FROM messages').get()).toEqual({ user_id: 'u1' });
    expect(sqlite.raw.prepare('SELECT user_id FROM conversations').get()).toEqual({ user_id: 'u1' });
    expect(sqlite.raw.prepare('SELECT user_id FROM knowledge_docs').get()).toEqual({ user_id: 'u1' });
    expect(setting('AUTH_TOKEN')).toBeUndefined();
    expect(setting('PROVIDER_API_KEY')).toBeUndefined();
    expect(setting('VANTO_ENDPOINT')).toBe('https://api.quorlan.example');
    expect(setting('language')).toBe('nb');
    expect(setting('DB_VERSION')).toBe('1.11.0');
  });

  it('leaves rows without an owner when USER_ID is empty', async () => {
    makeFixture('1.4.0', '');
    await getDb();
    expect(sqlite.raw.prepare('SELECT user_id FROM messages').get()).toEqual({ user_id: null });
  });

  it.each([
    ['1.10.0', true],
    ['1.11', false],
  ])('from %s runs only the steps after it (recall_sources added: %s)', async (version, added) => {
    makeFixture(version, 'u1');
    await getDb();
    // kvr_data's step (1.2.0) is older than both, so a column it would add stays absent.
    expect(columns('messages')).not.toContain('tokens_saved_customer');
    expect(columns('messages').includes('recall_sources')).toBe(added);
    expect(setting('VANTO_ENDPOINT')).toBe(added ? 'https://api.quorlan.example' : 'https://custom.example');
  });

  it('stops on a failure other than an existing column and keeps the old version', async () => {
    makeFixture('1.4.0', 'u1');
    sqlite.failExecute = (q) => (q.includes('ADD COLUMN bonus_burn') ? 'database is locked' : null);
    await expect(getDb()).rejects.toBe('database is locked');
    expect(setting('DB_VERSION')).toBe('1.4.0');

    // The next start finishes the job.
    sqlite.failExecute = () => null;
    resetModuleStates('database');
    await getDb();
    expect(columns('messages')).toContain('bonus_burn');
    expect(setting('DB_VERSION')).toBe('1.11.0');
  });
});

describe('compareDbVersions', () => {
  it.each([
    ['1.10.0', '1.9.0', 1],
    ['1.9.0', '1.10.0', -1],
    ['1.2', '1.2.0', 0],
    ['1.11', '1.11.0', 0],
    ['0', '1.2.0', -1],
    ['1.x.0', '1.0.0', 0],
    ['2.0.0', '1.99.99', 1],
  ])('%s against %s gives %i', (a, b, expected) => {
    expect(compareDbVersions(a, b)).toBe(expected);
  });
});

describe('retention', () => {
  it('keeps a row on the cut-off day and deletes one a day older', async () => {
    await getDb();
    // Stored times are ISO texts; the cut-off is SQLite's own 'YYYY-MM-DD HH:MM:SS'.
    const day = (...modifiers: string[]) =>
      (sqlite.raw.prepare(`SELECT date('now', ${modifiers.map(() => '?').join(', ')}) AS d`).get(...modifiers) as any).d;
    const audit = sqlite.raw.prepare("INSERT INTO audit_log VALUES (?, 'u', 'c', 'a', NULL, ?)");
    audit.run('on-cutoff', `${day('-2 years')}T00:00:01.000Z`);
    audit.run('day-older', `${day('-2 years', '-1 day')}T23:59:59.000Z`);
    const outbox = sqlite.raw.prepare(
      "INSERT INTO outbox (id, endpoint, method, created_at, attempts, next_retry_at, kind) VALUES (?, '/x', 'PUT', '', ?, ?, 'k')",
    );
    outbox.run('gave-up-8d', 6, `${day('-8 days')}T12:00:00.000Z`);
    outbox.run('gave-up-6d', 6, `${day('-6 days')}T12:00:00.000Z`);
    outbox.run('pending-old', 5, '2000-01-01T00:00:00.000Z');

    resetModuleStates('database');
    await getDb();
    expect(sqlite.raw.prepare('SELECT id FROM audit_log').all()).toEqual([{ id: 'on-cutoff' }]);
    expect(sqlite.raw.prepare('SELECT id FROM outbox ORDER BY id').all()).toEqual([{ id: 'gave-up-6d' }, { id: 'pending-old' }]);
  });
});

describe('getDb failures', () => {
  it('logs a failing pragma and goes on', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    sqlite.failExecute = (q) => (q === 'PRAGMA journal_mode = WAL' ? 'disk I/O error' : null);
    await getDb();
    expect(error).toHaveBeenCalledWith('[db] PRAGMA journal_mode = WAL failed:', 'disk I/O error');
    expect(setting('DB_VERSION')).toBe('1.11.0');
  });

  it('passes a load failure to the caller and tries again on the next call', async () => {
    host.handle('plugin:sql|load', () => {
      throw 'unable to open database file';
    });
    await expect(getDb()).rejects.toBe('unable to open database file');
    host.handle('plugin:sql|load', (p) => p.db);
    await expect(getDb()).resolves.toBeDefined();
  });

  it('gives a schema failure to the waiting callers and then hands out the held handle without a new run', async () => {
    sqlite.failExecute = (q) => (q.includes('CREATE TABLE IF NOT EXISTS outbox') ? 'database or disk is full' : null);
    const waiting = [getDb(), getDb()];
    for (const p of waiting) await expect(p).rejects.toBe('database or disk is full');
    const runs = () => host.callsOf('plugin:sql|execute').filter((p: any) => p.query.includes('TABLE IF NOT EXISTS conversations')).length;
    expect(runs()).toBe(1);
    await expect(getDb()).resolves.toBeDefined();
    expect(runs()).toBe(1);
  });
});
