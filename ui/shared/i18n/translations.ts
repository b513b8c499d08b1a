import { en } from './translations.en';
import { nb } from './translations.nb';

export type { Dictionary } from './translations.en';

export const TRANSLATIONS = { en, nb };
