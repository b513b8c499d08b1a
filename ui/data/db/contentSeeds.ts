// Seeding of the help centre and the lab catalogue.
import type { Database } from './database';

export { seedHelpContent } from '../help/helpSeed';

export async function seedLabTestDefinitions(_db: Database): Promise<void> {}
