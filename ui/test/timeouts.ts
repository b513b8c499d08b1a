// Waits that tests share.

/** Long enough for the frame's pages, loaded on their own, to come in on a busy machine. */
export const LOAD_PAGES_MS = 60_000;
