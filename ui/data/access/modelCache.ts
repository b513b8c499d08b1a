// The cached model list; shared by all users of the machine.
import { getDb } from '../db/database';

export interface ModelRow {
  id: string;
  name: string;
  provider: string;
  provider_key: string;
  input_price_per_1k: number;
  output_price_per_1k: number;
  available: number | null;
  updated_at: string;
  user_id: string | null;
  categories: string | null;
}

export interface ModelToCache {
  id: string;
  name: string;
  provider: string;
  provider_key: string;
  input_price_per_1k: number;
  output_price_per_1k: number;
  available: boolean;
}

export async function loadModels(): Promise<ModelRow[]> {
  const db = await getDb();
  return db.select<ModelRow>('SELECT * FROM models ORDER BY provider, name');
}

/** Every row of one call carries the same updated_at. */
export async function saveModels(models: ModelToCache[]): Promise<void> {
  const db = await getDb();
  const now = new Date().toISOString();
  for (const m of models) {
    await db.execute(
      `INSERT OR REPLACE INTO models (id, name, provider, provider_key, input_price_per_1k, output_price_per_1k, available, updated_at)
       VALUES ($1, $2, $3, $4, $5, $6, $7, $8)`,
      [m.id, m.name, m.provider, m.provider_key, m.input_price_per_1k, m.output_price_per_1k, m.available ? 1 : 0, now],
    );
  }
}

export async function getModelsLastUpdated(): Promise<string | null> {
  const db = await getDb();
  const rows = await db.select<{ latest: string | null }>('SELECT MAX(updated_at) AS latest FROM models');
  return rows[0]?.latest ?? null;
}
