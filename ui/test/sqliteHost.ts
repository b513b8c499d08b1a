// The host's SQL service for page tests, over a real SQLite engine: the same
// call names, $N binding and answer shapes, and SQLite's own error texts.
import BetterSqlite3 from 'better-sqlite3';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { FakeHost } from './fakeHost';
import { keepUntilFileEnds } from './leftOpen';

export interface SqliteHost {
  /** Path of the database file (WAL needs a real file). */
  readonly file: string;
  /** Direct access for arranging fixtures and checking results. */
  readonly raw: BetterSqlite3.Database;
  /** Makes execute fail with the returned text for the statements it matches. */
  failExecute: (query: string) => string | null;
  close(): void;
}

const bindable = (v: unknown) => (v === undefined ? null : typeof v === 'boolean' ? (v ? 1 : 0) : v);

function run(raw: BetterSqlite3.Database, query: string, values: unknown[] = []) {
  const statement = raw.prepare(query);
  const params = Object.fromEntries(values.map((v, i) => [String(i + 1), bindable(v)]));
  return { statement, params };
}

/** Creates a fresh database file (or opens `file`) and answers the plugin:sql calls of `host` from it. */
export function installSqliteHost(host: FakeHost, file?: string): SqliteHost {
  const dir = file ? null : mkdtempSync(join(tmpdir(), 'tvk-db-'));
  const path = file ?? join(dir!, 'tvk.db');
  const raw = new BetterSqlite3(path);
  const fail = (e: unknown): never => {
    throw e instanceof Error ? e.message : String(e);
  };

  host.handle('plugin:sql|load', (p) => p.db);
  host.handle('plugin:sql|execute', (p) => {
    const injected = sqlite.failExecute(p.query);
    if (injected !== null) throw injected;
    try {
      let prepared: ReturnType<typeof run>;
      try {
        prepared = run(raw, p.query, p.values);
      } catch (e) {
        // Like the host, a text of several statements runs them in order and stops at the first that fails.
        if (p.values?.length || !(e instanceof RangeError && /more than one statement/.test(e.message))) throw e;
        const changes = () => (raw.prepare('SELECT total_changes() AS n').get() as { n: number }).n;
        const before = changes();
        raw.exec(p.query);
        return { rowsAffected: changes() - before, lastInsertId: 0 };
      }
      const { statement, params } = prepared;
      if (statement.reader) {
        statement.all(params);
        return { rowsAffected: 0, lastInsertId: 0 };
      }
      const r = statement.run(params);
      return { rowsAffected: r.changes, lastInsertId: Number(r.lastInsertRowid) };
    } catch (e) {
      return fail(e);
    }
  });
  host.handle('plugin:sql|select', (p) => {
    try {
      const { statement, params } = run(raw, p.query, p.values);
      if (statement.reader) return statement.all(params);
      statement.run(params);
      return [];
    } catch (e) {
      return fail(e);
    }
  });
  host.handle('plugin:sql|close', () => null);

  const sqlite: SqliteHost = {
    file: path,
    raw,
    failExecute: () => null,
    close: () => {
      if (!forget()) return;
      raw.close();
      if (dir) rmSync(dir, { recursive: true, force: true });
    },
  };
  // A test that never closes it still leaves no database folder behind.
  const forget = keepUntilFileEnds(() => sqlite.close());
  return sqlite;
}
