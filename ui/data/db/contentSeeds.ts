// Seeding of the help centre and the lab catalogue. Their content arrives
// with the help-centre and lab work; until then there is nothing to seed.
import type { Database } from './database';

export async function seedHelpContent(_db: Database): Promise<void> {}

export async function seedLabTestDefinitions(_db: Database): Promise<void> {}
