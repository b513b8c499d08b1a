// Groups conversations by the local calendar day they were started. Pure.
import type { Conversation } from '../../../data/chatRecords';

const DAY_MS = 86_400_000;

export interface ConversationGroup {
  labelKey: 'sidebar.today' | 'sidebar.yesterday' | 'sidebar.older';
  conversations: Conversation[];
}

const localDay = (d: Date) => `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;

/** Today, yesterday and older, in store order; empty groups are left out. */
export function groupByDay(conversations: readonly Conversation[], now: Date): ConversationGroup[] {
  const today = localDay(now);
  const yesterday = localDay(new Date(now.getTime() - DAY_MS));
  const groups: ConversationGroup[] = [
    { labelKey: 'sidebar.today', conversations: [] },
    { labelKey: 'sidebar.yesterday', conversations: [] },
    { labelKey: 'sidebar.older', conversations: [] },
  ];
  for (const c of conversations) {
    const day = localDay(new Date(c.createdAt));
    groups[day === today ? 0 : day === yesterday ? 1 : 2]!.conversations.push(c);
  }
  return groups.filter((g) => g.conversations.length > 0);
}
