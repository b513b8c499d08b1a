// Seeding of the help centre and the lab catalogue. The help content arrives
// with the help-centre work; until then there is nothing to seed there.
import type { Database } from './database';

export { seedLabTestDefinitions } from './labDefinitions';

export async function seedHelpContent(_db: Database): Promise<void> {}
