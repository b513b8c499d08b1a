// Closers of what a test opened and may leave open, run when its file ends.
// The function handed back forgets a closer; false if it was already run.
const closers = new Set<() => void>();

export function keepUntilFileEnds(close: () => void): () => boolean {
  closers.add(close);
  return () => closers.delete(close);
}

export function closeLeftOpen(): void {
  for (const close of [...closers]) close();
  closers.clear();
}
