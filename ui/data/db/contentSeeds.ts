// Seeding of the help centre and the lab catalogue.
export { seedHelpContent } from '../help/helpSeed';
export { seedLabTestDefinitions } from './labDefinitions';
