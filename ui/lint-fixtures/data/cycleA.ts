// lint-expect: import-x/no-cycle
import { cycleB } from './cycleB';

export const cycleA = () => cycleB;
