// Moves received text into the shown message a little at a time. It only
// paces the display: the full text is kept by the caller.
import { TYPEWRITER_TICK_MS } from './prompts';

export class Typewriter {
  private buffer = '';
  private timer: ReturnType<typeof setInterval> | null = null;
  private waiters: (() => void)[] = [];

  constructor(private readonly show: (piece: string) => void) {}

  push(text: string): void {
    this.buffer += text;
    if (!this.timer) this.timer = setInterval(() => this.tick(), TYPEWRITER_TICK_MS);
  }

  get pending(): string {
    return this.buffer;
  }

  /** Drops what was not shown yet and stops. */
  clear(): void {
    this.buffer = '';
    this.halt();
  }

  /** Resolves once everything pushed has been shown. */
  drained(): Promise<void> {
    if (!this.timer) return Promise.resolve();
    return new Promise((resolve) => this.waiters.push(resolve));
  }

  private tick(): void {
    const n = this.buffer.length;
    if (n === 0) return this.halt();
    const take = Math.min(n, Math.max(2, Math.ceil(n / 30)));
    const piece = this.buffer.slice(0, take);
    this.buffer = this.buffer.slice(take);
    this.show(piece);
  }

  private halt(): void {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
    const waiters = this.waiters;
    this.waiters = [];
    for (const w of waiters) w();
  }
}
