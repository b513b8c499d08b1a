// lint-expect: import-x/no-cycle
import { cycleA } from './cycleA';

export const cycleB = () => cycleA;
