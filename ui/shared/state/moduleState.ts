// State a module keeps for the whole window (caches, a running pass, wired-in
// sources) lives in a small named store made here, so the page tests can bring
// all of it, or the named parts, back to its start with one call instead of
// one hook per module.
import { createStore, type StoreApi } from 'zustand/vanilla';

const resets = new Map<string, () => void>();

export function moduleState<T extends object>(name: string, initial: () => T): StoreApi<T> {
  const store = createStore<T>()(initial);
  resets.set(name, () => store.setState(initial(), true));
  return store;
}

/**
 * The named module states (all when none is named) back to their start, as in
 * a freshly opened window. A module not loaded yet has nothing to reset.
 */
export function resetModuleStates(...names: string[]): void {
  for (const name of names.length ? names : resets.keys()) resets.get(name)?.();
}
