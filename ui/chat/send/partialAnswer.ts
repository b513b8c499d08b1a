// An answer is kept on disk while it streams, so a crash leaves what the
// user had seen, marked as cut off, instead of an empty bubble. Local only:
// the cloud copy gets the finished answer.
import type { ChatMessage } from '../../data/chatRecords';
import { writeMessageLocal } from '../../data/access/messages';
import { t } from '../../shared/i18n/i18n';
import { stripOrvexTags } from '../lib/stripOrvexTags';
import { PARTIAL_STORE_MS } from './prompts';

/** What an answer that never finished reads: the text that came, then why it stopped. */
export function cutOffText(partial: string, noticeKey = 'chatErrors.streamConnectionLost'): string {
  const notice = t(noticeKey);
  return partial.trim() === '' ? notice : `${partial}\n\n${notice}`;
}

export class PartialAnswerStore {
  private timer: ReturnType<typeof setTimeout> | undefined;
  private latest = '';
  private writing: Promise<void> = Promise.resolve();
  private stopped = false;

  /** `current` gives the answer as it stands (its header fields included). */
  constructor(private readonly current: () => ChatMessage) {}

  /** Marks the stored answer as unfinished until the final store replaces it. */
  begin(): void {
    this.write();
  }

  /** The text so far; written at most once per `PARTIAL_STORE_MS`, never per piece. */
  update(text: string): void {
    if (this.stopped) return;
    this.latest = text;
    this.timer ??= setTimeout(() => {
      this.timer = undefined;
      this.write();
    }, PARTIAL_STORE_MS);
  }

  /** No more writes; resolves once a write under way has landed, so the final store comes last. */
  async end(): Promise<void> {
    this.stopped = true;
    clearTimeout(this.timer);
    this.timer = undefined;
    await this.writing;
  }

  private write(): void {
    if (this.stopped) return;
    const message = { ...this.current(), content: cutOffText(stripOrvexTags(this.latest)) };
    this.writing = this.writing
      .then(() => writeMessageLocal(message))
      .then(
        () => undefined,
        (e) => console.warn('[InputBar] partial answer not stored:', e),
      );
  }
}
