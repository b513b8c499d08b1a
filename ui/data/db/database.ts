// The page's one way into tvk.db: a handle over the host's SQL service,
// opened once per window with the schema brought up to date first.
import { sqlExecute, sqlLoad, sqlSelect, type SqlExecuteResult, type SqlRow } from '../../bridge/host';
import { ensureSchema } from './schema';
import { moduleState } from '../../shared/state/moduleState';

export const DB_NAME = 'sqlite:tvk.db';

export class Database {
  constructor(readonly id: string) {}

  execute(query: string, values: unknown[] = []): Promise<SqlExecuteResult> {
    return sqlExecute(this.id, query, values);
  }

  select<T = SqlRow>(query: string, values: unknown[] = []): Promise<T[]> {
    return sqlSelect<T>(this.id, query, values);
  }
}

const PRAGMAS = ['PRAGMA foreign_keys = ON', 'PRAGMA journal_mode = WAL', 'PRAGMA busy_timeout = 10000'];

const state = moduleState('database', () => ({
  handle: null as Database | null,
  opening: null as Promise<Database> | null,
}));

/** The handle with the schema ready; concurrent first callers share one opening. */
export function getDb(): Promise<Database> {
  const held = state.getState().opening;
  if (held) return held;
  const opening = open();
  state.setState({ opening });
  // A failed load leaves no handle, so the next call starts again.
  opening.catch(() => {
    if (!state.getState().handle) state.setState({ opening: null });
  });
  return opening;
}

async function open(): Promise<Database> {
  const db = new Database(await sqlLoad(DB_NAME));
  state.setState({ handle: db });
  for (const pragma of PRAGMAS) {
    try {
      await db.execute(pragma);
    } catch (e) {
      console.error(`[db] ${pragma} failed:`, e);
    }
  }
  try {
    await ensureSchema(db);
  } finally {
    // Whatever the schema run did, later calls get the held handle at once.
    state.setState({ opening: Promise.resolve(db) });
  }
  return db;
}
