// The schema of tvk.db: tables, indexes, default rows, version-gated
// migrations and retention. Every step is safe to repeat, because both
// windows run it against the same file.
import { DEFAULT_AUTH_URL, DEFAULT_GATEWAY_ORIGIN } from '../defaults';
import { seedHelpContent, seedLabTestDefinitions } from './contentSeeds';
import type { Database } from './database';
import { valueRows } from './placeholders';

export const DB_VERSION = '1.11.0';

const TABLES = [
  `CREATE TABLE IF NOT EXISTS conversations (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    auto_titled INTEGER NOT NULL DEFAULT 1
  )`,
  `CREATE TABLE IF NOT EXISTS messages (
    id TEXT PRIMARY KEY,
    conv_id TEXT NOT NULL REFERENCES conversations(id),
    role TEXT NOT NULL,
    content TEXT NOT NULL,
    tokens_saved INTEGER DEFAULT 0,
    recall_count INTEGER DEFAULT 0,
    compression_ratio REAL DEFAULT 0,
    original_tokens INTEGER DEFAULT 0,
    compressed_tokens INTEGER DEFAULT 0,
    cost_with_vanto REAL DEFAULT 0,
    cost_without_vanto REAL DEFAULT 0,
    model_used TEXT,
    routing_reason TEXT,
    recall_keywords TEXT,
    recall_sources TEXT,
    ts TEXT NOT NULL
  )`,
  `CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
  )`,
  `CREATE TABLE IF NOT EXISTS lab_results (
    id TEXT PRIMARY KEY,
    test_type TEXT NOT NULL,
    run_at TEXT NOT NULL,
    result_json TEXT NOT NULL
  )`,
  `CREATE TABLE IF NOT EXISTS knowledge_docs (
    id TEXT PRIMARY KEY,
    filename TEXT NOT NULL,
    content TEXT NOT NULL,
    pinned INTEGER DEFAULT 0,
    created_at TEXT NOT NULL
  )`,
  `CREATE TABLE IF NOT EXISTS analytics_events (
    id TEXT PRIMARY KEY,
    event_type TEXT NOT NULL,
    tokens_saved INTEGER DEFAULT 0,
    cost_saved REAL DEFAULT 0,
    compression_ratio REAL DEFAULT 0,
    model TEXT,
    ts TEXT NOT NULL
  )`,
  `CREATE TABLE IF NOT EXISTS models (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    provider TEXT NOT NULL,
    provider_key TEXT NOT NULL,
    input_price_per_1k REAL NOT NULL,
    output_price_per_1k REAL NOT NULL,
    available INTEGER DEFAULT 1,
    updated_at TEXT NOT NULL
  )`,
  `CREATE TABLE IF NOT EXISTS help_articles (
    id TEXT PRIMARY KEY,
    category TEXT NOT NULL,
    lang TEXT NOT NULL DEFAULT 'en',
    sort_order INTEGER DEFAULT 0,
    title TEXT NOT NULL,
    body TEXT NOT NULL,
    icon TEXT DEFAULT 'info'
  )`,
  `CREATE TABLE IF NOT EXISTS help_faq (
    id TEXT PRIMARY KEY,
    lang TEXT NOT NULL DEFAULT 'en',
    sort_order INTEGER DEFAULT 0,
    question TEXT NOT NULL,
    answer TEXT NOT NULL
  )`,
  `CREATE TABLE IF NOT EXISTS outbox (
    id TEXT PRIMARY KEY,
    endpoint TEXT NOT NULL,
    method TEXT NOT NULL,
    body TEXT,
    headers TEXT,
    created_at TEXT NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    next_retry_at TEXT NOT NULL,
    last_error TEXT,
    kind TEXT NOT NULL,
    dedupe_key TEXT
  )`,
  `CREATE TABLE IF NOT EXISTS audit_log (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    category TEXT NOT NULL,
    action TEXT NOT NULL,
    details TEXT,
    ts TEXT NOT NULL
  )`,
  'CREATE INDEX IF NOT EXISTS idx_audit_log_user_ts ON audit_log (user_id, ts DESC)',
  `CREATE TABLE IF NOT EXISTS lab_test_definitions (
    id TEXT PRIMARY KEY,
    sort_order INTEGER DEFAULT 0,
    category TEXT NOT NULL,
    runner TEXT NOT NULL,
    ravivu_command TEXT,
    script_path_key TEXT,
    duration_estimate TEXT,
    icon TEXT DEFAULT 'flask-conical',
    name_en TEXT NOT NULL,
    name_nb TEXT NOT NULL,
    summary_en TEXT NOT NULL,
    summary_nb TEXT NOT NULL,
    details_en TEXT NOT NULL,
    details_nb TEXT NOT NULL,
    what_it_measures_en TEXT,
    what_it_measures_nb TEXT,
    prerequisites_en TEXT,
    prerequisites_nb TEXT,
    enabled INTEGER DEFAULT 1
  )`,
];

const DEFAULT_SETTINGS: readonly (readonly [string, string])[] = [
  ['USER_ID', ''],
  ['USER_EMAIL', ''],
  ['AGENT_ID', ''],
  ['VANTO_ENDPOINT', DEFAULT_GATEWAY_ORIGIN],
  ['RO1_AUTH_URL', DEFAULT_AUTH_URL],
  ['theme', 'dark'],
  ['language', 'en'],
];

/** Settings rows that older versions used for secrets; removed on upgrade. */
export const SECRET_SETTING_KEYS = [
  'VANTO_API_KEY',
  'PROVIDER_API_KEY',
  'PROVIDER_API_KEY_ANTHROPIC',
  'PROVIDER_API_KEY_OPENAI',
  'AUTH_TOKEN',
  'REFRESH_TOKEN',
] as const;

const USER_SCOPED_TABLES = ['conversations', 'messages', 'knowledge_docs', 'lab_results', 'analytics_events'];

const addColumns = (table: string, columns: string[]) =>
  columns.map((c) => `ALTER TABLE ${table} ADD COLUMN ${c}`);

interface MigrationStep {
  version: string;
  alters: string[];
  backfillUserId?: boolean;
}

const MIGRATIONS: MigrationStep[] = [
  { version: '1.2.0', alters: addColumns('messages', ['kvr_data TEXT']) },
  {
    version: '1.3.0',
    alters: addColumns('messages', ['customer_charge REAL DEFAULT 0', 'gross_savings REAL DEFAULT 0', 'balance_after REAL']),
  },
  {
    version: '1.4.0',
    alters: addColumns('messages', ['customer_savings REAL DEFAULT 0', 'quorlan_profit REAL DEFAULT 0', 'customer_type TEXT']),
  },
  {
    version: '1.5.0',
    alters: USER_SCOPED_TABLES.flatMap((t) => addColumns(t, ['user_id TEXT'])),
    backfillUserId: true,
  },
  {
    version: '1.6.0',
    alters: addColumns('messages', ['tokens_saved_customer INTEGER DEFAULT 0', 'tokens_saved_quorlan INTEGER DEFAULT 0']),
  },
  { version: '1.7.1', alters: addColumns('messages', ['bonus_burn REAL DEFAULT 0']) },
  {
    version: '1.8.0',
    alters: addColumns('messages', [
      'mode TEXT',
      'first_turn INTEGER DEFAULT 0',
      'balance_estimated INTEGER DEFAULT 0',
      'listprice_usd REAL DEFAULT 0',
      'tier TEXT',
      'enterprise_discount_pct_applied REAL DEFAULT 0',
      'request_id TEXT',
    ]),
  },
  { version: '1.9.0', alters: addColumns('models', ['user_id TEXT', 'categories TEXT']) },
  { version: '1.10.0', alters: addColumns('conversations', ['auto_titled INTEGER NOT NULL DEFAULT 1']) },
  { version: '1.11.0', alters: addColumns('messages', ['recall_sources TEXT']) },
];

const LATER_INDEXES = [
  'CREATE INDEX IF NOT EXISTS idx_messages_conv_ts ON messages (conv_id, ts)',
  'CREATE INDEX IF NOT EXISTS idx_messages_user_role_ts ON messages (user_id, role, ts DESC)',
  'CREATE INDEX IF NOT EXISTS idx_conversations_user_updated ON conversations (user_id, updated_at DESC)',
  'CREATE INDEX IF NOT EXISTS idx_outbox_due ON outbox (next_retry_at, attempts)',
  'CREATE INDEX IF NOT EXISTS idx_analytics_user_ts ON analytics_events (user_id, ts DESC)',
];

/**
 * Compares dotted version texts part by part as decimal integers (a part not
 * starting with a digit counts as 0; the shorter list is padded with zeros).
 */
export function compareDbVersions(a: string, b: string): number {
  const parts = (v: string) => v.split('.').map((p) => (/^\d/.test(p) ? parseInt(p, 10) : 0));
  const pa = parts(a);
  const pb = parts(b);
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const d = (pa[i] ?? 0) - (pb[i] ?? 0);
    if (d !== 0) return d < 0 ? -1 : 1;
  }
  return 0;
}

// Each call is a round trip to the host, and this runs before the first page
// shows: statements go in as few calls as keep their order and their failures.
export async function ensureSchema(db: Database): Promise<void> {
  // The host runs a text's statements in order and stops at the first that fails.
  await db.execute(TABLES.join(';\n'));

  await db.execute(
    `INSERT OR IGNORE INTO settings (key, value) VALUES ${valueRows(DEFAULT_SETTINGS.length, 2)}`,
    DEFAULT_SETTINGS.flat(),
  );

  const stored = await readSetting(db, 'DB_VERSION');
  const version = stored ? stored : '0';
  if (compareDbVersions(version, DB_VERSION) < 0) await migrate(db, version);

  try {
    await db.execute(LATER_INDEXES.join(';\n'));
  } catch {
    // One by one, so that a failing index is named and leaves the others made.
    for (const statement of LATER_INDEXES) {
      try {
        await db.execute(statement);
      } catch (e) {
        console.error('[db] index creation failed:', statement, e);
      }
    }
  }

  try {
    await db.execute(
      "DELETE FROM audit_log WHERE ts < datetime('now', '-2 years');\n" +
        "DELETE FROM outbox WHERE attempts >= 6 AND next_retry_at < datetime('now', '-7 days')",
    );
  } catch (e) {
    console.error('[db] retention pruning failed (non-critical):', e);
  }

  await seedHelpContent(db);
  await seedLabTestDefinitions(db);
}

async function migrate(db: Database, from: string): Promise<void> {
  await db.execute(`DELETE FROM settings WHERE key IN ${valueRows(1, SECRET_SETTING_KEYS.length)}`, [...SECRET_SETTING_KEYS]);

  for (const step of MIGRATIONS) {
    if (compareDbVersions(step.version, from) <= 0) continue;
    for (const alter of step.alters) await addColumn(db, alter);
    if (step.backfillUserId) {
      const userId = await readSetting(db, 'USER_ID');
      if (userId) {
        for (const table of USER_SCOPED_TABLES) {
          await db.execute(`UPDATE ${table} SET user_id = $1 WHERE user_id IS NULL`, [userId]);
        }
      }
    }
  }

  await db.execute('INSERT OR REPLACE INTO settings (key, value) VALUES ($1, $2)', ['VANTO_ENDPOINT', DEFAULT_GATEWAY_ORIGIN]);
  await db.execute('INSERT OR REPLACE INTO settings (key, value) VALUES ($1, $2)', ['RO1_AUTH_URL', DEFAULT_AUTH_URL]);
  await db.execute('INSERT OR REPLACE INTO settings (key, value) VALUES ($1, $2)', ['DB_VERSION', DB_VERSION]);
}

// An existing column is the expected outcome of a repeated step; any other
// failure (a lock, a full disk) must stop the migration before DB_VERSION
// moves, or the column would be missing for good.
async function addColumn(db: Database, alter: string): Promise<void> {
  try {
    await db.execute(alter);
  } catch (e) {
    if (!String(e).includes('duplicate column name')) throw e;
  }
}

async function readSetting(db: Database, key: string): Promise<string | null> {
  const rows = await db.select<{ value: string }>('SELECT value FROM settings WHERE key = $1', [key]);
  return rows[0]?.value ?? null;
}
