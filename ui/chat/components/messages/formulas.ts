// The assumed compression share for the own-key estimate, read once per window
// from the green-AI formulas. The billing client that reads them is wired in
// with `provideFormulas`; until then the estimate stays hidden.
import { useSyncExternalStore } from 'react';

export type FormulasLoader = () => Promise<{ compressionRatioDefault: number }>;

let loader: FormulasLoader | null = null;
let ratio: number | null = null;
let requested = false;
const listeners = new Set<() => void>();

export function provideFormulas(load: FormulasLoader | null): void {
  loader = load;
  ratio = null;
  requested = false;
  listeners.forEach((l) => l());
}

function request(): void {
  if (requested || !loader) return;
  requested = true;
  loader()
    .then((f) => {
      ratio = f.compressionRatioDefault;
      listeners.forEach((l) => l());
    })
    .catch(() => {
      // Left unread: the estimate is not shown.
    });
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  request();
  return () => listeners.delete(listener);
}

/** `compressionRatioDefault` once it has been read, else null. */
export function useCompressionRatioDefault(): number | null {
  return useSyncExternalStore(subscribe, () => ratio);
}
