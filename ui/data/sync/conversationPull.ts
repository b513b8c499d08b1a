// Remote conversation changes pulled into the local tables, by sequence
// number cursors kept per user in the settings table.
import type { ChatMessage } from '../chatRecords';
import { getAccessToken } from '../auth/accessToken';
import { deleteConversationLocal, writeConversationLocal } from '../access/conversations';
import { loadMessages, writeMessageLocal } from '../access/messages';
import { loadSetting, saveSetting } from '../access/settingsTable';
import { siteOrigin } from '../settings/siteLinks';
import { httpRequest } from '../../bridge/httpRequest';
import { CONVERSATIONS_PATH, conversationPath, syncUserId } from './conversationSync';
import { extractItems, mapRemoteConversation, mapRemoteMessage, mergeRemoteMessage, seqOf } from './remoteRecords';

const convCursorKey = (user: string) => `ai_sync_conv_seq:${user}`;
const msgCursorKey = (user: string) => `ai_sync_msg_seq:${user}`;

async function syncGet(path: string): Promise<{ status: number; json: unknown }> {
  const token = await getAccessToken();
  if (!token) return { status: 0, json: null };
  const answer = await httpRequest(siteOrigin() + path, {
    headers: { Authorization: `Bearer ${token}`, Accept: 'application/json' },
  });
  if (answer.status < 200 || answer.status > 299) {
    console.warn(`[aiSync] GET ${path} → ${answer.status}`);
    return { status: answer.status, json: null };
  }
  try {
    return { status: answer.status, json: JSON.parse(answer.body) };
  } catch {
    console.warn(`[aiSync] GET ${path} → non-JSON body`);
    return { status: answer.status, json: null };
  }
}

/**
 * Tracks the highest sequence number taken, but never at or above that of an
 * element whose local write failed, so that element is pulled again.
 */
class Cursor {
  private high: number;
  private failedLow = Infinity;
  constructor(readonly since: number) {
    this.high = since;
  }
  take(seq: number): void {
    this.high = Math.max(this.high, seq);
  }
  failed(seq: number): void {
    if (seq > 0) this.failedLow = Math.min(this.failedLow, seq);
  }
  /** The value to store, or null when it would not move forward. */
  next(): number | null {
    const value = Math.min(this.high, this.failedLow - 1);
    return value > this.since ? value : null;
  }
}

async function readMessageCursors(user: string): Promise<Record<string, number>> {
  try {
    const value: unknown = JSON.parse((await loadSetting(msgCursorKey(user))) ?? '{}');
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, number>) : {};
  } catch {
    return {};
  }
}

export async function pullMessages(convId: string): Promise<boolean> {
  const user = await syncUserId();
  if (!user) return false;
  const cursors = await readMessageCursors(user);
  const since = Number(cursors[convId]);
  const cursor = new Cursor(Number.isFinite(since) ? since : 0);
  const { json } = await syncGet(`${conversationPath(convId)}/messages?sinceSeq=${cursor.since}`);
  if (json === null) return false;

  let local: Map<string, ChatMessage> | null = null;
  let written = false;
  for (const raw of extractItems(json)) {
    const remote = mapRemoteMessage(raw, convId);
    if (!remote) continue;
    const seq = seqOf(raw);
    try {
      local ??= new Map((await loadMessages(convId)).map((m) => [m.id, m]));
      const message = mergeRemoteMessage(remote, local.get(remote.message.id));
      if (await writeMessageLocal(message)) {
        written = true;
        local.set(message.id, message);
      }
    } catch (e) {
      console.error('[aiSync] writeMessageLocal failed:', e);
      cursor.failed(seq);
    }
    cursor.take(seq);
  }
  const next = cursor.next();
  if (next !== null) {
    // Read again: another pull may have moved other conversations' entries meanwhile.
    const latest = await readMessageCursors(user);
    latest[convId] = next;
    await saveSetting(msgCursorKey(user), JSON.stringify(latest));
  }
  return written;
}

export async function pullDelta(): Promise<boolean> {
  const user = await syncUserId();
  if (!user) return false;
  const stored = Number(await loadSetting(convCursorKey(user)));
  const cursor = new Cursor(Number.isFinite(stored) ? stored : 0);
  const { json } = await syncGet(`${CONVERSATIONS_PATH}?sinceSeq=${cursor.since}`);
  if (json === null) return false;

  let changed = false;
  const written: string[] = [];
  for (const raw of extractItems(json)) {
    const seq = seqOf(raw);
    cursor.take(seq);
    const remote = mapRemoteConversation(raw);
    if (!remote) continue;
    try {
      if (remote.deleted) {
        await deleteConversationLocal(remote.conversation.id);
      } else {
        await writeConversationLocal(remote.conversation);
        written.push(remote.conversation.id);
      }
      changed = true;
    } catch (e) {
      console.error('[aiSync] conversation upsert failed:', e);
      cursor.failed(seq);
    }
  }
  const next = cursor.next();
  if (next !== null) await saveSetting(convCursorKey(user), String(next));
  for (const id of written) if (await pullMessages(id)) changed = true;
  return changed;
}
