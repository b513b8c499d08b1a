// The streamed answer: the host relays the gateway's server-sent events as
// four events without a request id, so one send at a time owns them. A relay
// given up on is never waited for: the host silences it once the next relay
// starts, and events that come before this send's request are not ours.
import type { ApiRequest } from '../../bridge/host';
import type { ChatMessage } from '../../data/chatRecords';
import { t } from '../../shared/i18n/i18n';
import { classifyChatError, parseGatewayHeaders } from '../lib/gatewayHeaders';
import { useChatStore } from '../stores/chatStore';
import { chunkText, readStreamError, streamedHeaderFields } from './answerFields';
import { abortChatStream, listenStreamEvent, STREAM_EVENTS, streamChatRequest } from '../../bridge/chatCommands';
import { gatewayRefusal, recordGatewayTotals } from './gatewayRefusal';
import { PartialAnswerStore, cutOffText } from './partialAnswer';
import { STREAM_WATCHDOG_MS } from './prompts';
import { Typewriter } from './typewriter';

export interface StreamInput {
  request: ApiRequest;
  placeholder: ChatMessage;
  proxyMode: boolean;
  firstTurn: boolean;
}

export interface StreamResult {
  /** The full message as received, to be stored now. */
  message: ChatMessage;
  /** True when the answer is model text (no error, time-out or stop text stands in for it). */
  answered: boolean;
  /** Resolves once the display has caught up with the received text. */
  displayed: Promise<void>;
  /** A subscription failed before the request: the placeholder stays as it was. */
  failedEarly: boolean;
}

/** The running stream, for the stop button. */
let current: { stop(): void } | null = null;

export function stopCurrentStream(): boolean {
  if (!current) return false;
  current.stop();
  return true;
}

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

export async function streamAnswer(input: StreamInput): Promise<StreamResult> {
  const { placeholder, proxyMode, firstTurn } = input;
  const convId = placeholder.convId;
  const acc: ChatMessage = { ...placeholder };
  let received = '';
  let answered = true;
  let shownContent = '';

  const isActive = () => useChatStore.getState().activeConversationId === convId;
  const showFields = (fields: Partial<ChatMessage>) => {
    if (isActive()) useChatStore.getState().updateMessage(acc.id, fields);
  };
  const partial = new PartialAnswerStore(() => acc);
  const typewriter = new Typewriter((piece) => {
    shownContent += piece;
    showFields({ content: shownContent });
  });
  /** Replaces the whole text at once: error, time-out and stop texts. */
  const setText = (text: string) => {
    typewriter.clear();
    received = text;
    shownContent = text;
    showFields({ content: text });
  };

  let endWait!: () => void;
  const waitEnded = new Promise<void>((resolve) => (endWait = resolve));
  let ended = false;
  const finish = () => {
    if (ended) return;
    ended = true;
    clearTimeout(watchdog);
    endWait();
  };

  // The watchdog counts silence: every headers or chunk event restarts it,
  // so an answer that keeps streaming is never cut.
  let watchdog: ReturnType<typeof setTimeout> | undefined;
  let relayRunning = false;
  const armWatchdog = () => {
    clearTimeout(watchdog);
    watchdog = setTimeout(onSilence, STREAM_WATCHDOG_MS);
  };
  const onSilence = () => {
    if (ended) return;
    if (received.trim() === '') {
      answered = false;
      setText(t('chatErrors.streamTimeout'));
    }
    if (relayRunning) abortChatStream().catch((e) => console.error('[InputBar] abort failed:', e));
    finish();
  };

  current = {
    stop() {
      if (ended) return;
      if (received.trim() === '') {
        answered = false;
        setText(t('chat.stopped'));
      }
      // Nothing of ours was started yet.
      if (!relayRunning) return finish();
      abortChatStream().catch((e) => console.error('[InputBar] abort failed:', e));
    },
  };

  const unsubscribe: (() => void)[] = [];
  let errorWork: Promise<void> = Promise.resolve();
  // Events before our request are a given-up relay's last words.
  let requested = false;
  const ours = () => requested && !ended;

  armWatchdog();
  try {
    const onChunk = ({ payload }: { payload: unknown }) => {
      if (!ours()) return;
      armWatchdog();
      const text = chunkText(payload);
      if (text === null) return;
      received += text;
      typewriter.push(text);
      partial.update(received);
    };
    const onHeaders = ({ payload }: { payload: unknown }) => {
      if (!ours()) return;
      armWatchdog();
      if (!proxyMode) return;
      applyHeaders(payload as Record<string, string>);
    };
    const onError = ({ payload }: { payload: unknown }) => {
      if (!ours()) return;
      answered = false;
      errorWork = handleError(payload);
    };
    const onDone = () => {
      if (!requested) return;
      relayRunning = false;
      finish();
    };

    try {
      unsubscribe.push(await listenStreamEvent(STREAM_EVENTS.chunk, onChunk));
      unsubscribe.push(await listenStreamEvent(STREAM_EVENTS.headers, onHeaders));
      unsubscribe.push(await listenStreamEvent(STREAM_EVENTS.error, onError));
    } catch (e) {
      console.error('[InputBar] stream subscription failed:', e);
      return result(true);
    }
    try {
      unsubscribe.push(await listenStreamEvent(STREAM_EVENTS.done, onDone));
    } catch (e) {
      console.error('[InputBar] Failed to register done listener:', e);
      answered = false;
      setText(`${t('chat.apiError')}: ${message(e)}`);
      finish();
      return result();
    }
    if (ended) return result();

    partial.begin();
    relayRunning = true;
    requested = true;
    streamChatRequest(input.request).catch((e) => {
      relayRunning = false;
      if (ended) return;
      answered = false;
      typewriter.clear();
      received = `${received}${t('chat.apiError')}: ${message(e)}`;
      shownContent = received;
      showFields({ content: received });
      finish();
    });
    await waitEnded;
    // A key recovery started by an error event finishes within the send.
    await errorWork;
    return result();
  } finally {
    clearTimeout(watchdog);
    for (const u of unsubscribe) u();
    current = null;
    await partial.end();
  }

  function result(failedEarly = false): StreamResult {
    const message: ChatMessage = { ...acc, content: received };
    const displayed = typewriter.drained().then(() => {
      if (shownContent !== received) showFields({ content: received });
    });
    return { message, answered: answered && received.trim() !== '', displayed, failedEarly };
  }

  function applyHeaders(map: Record<string, string>): void {
    const info = parseGatewayHeaders(map ?? {});
    const fields = streamedHeaderFields(info, firstTurn);
    Object.assign(acc, fields);
    if (!isActive()) return;
    recordGatewayTotals(info, convId, true);
    showFields(fields);
  }

  async function handleError(payload: unknown): Promise<void> {
    const err = readStreamError(payload);
    console.warn('[InputBar] chat-stream-error payload:', err.text);
    // What arrived before the break stays; the typewriter only paced it.
    const before = received;
    if (err.kind === 'kind' && err.name === 'stream_io') return setText(cutOffText(before));
    if (err.kind === 'kind' && err.name === 'line_too_long') return setText(cutOffText(before, 'chatErrors.streamLineTooLong'));
    const status = err.kind === 'status' ? err.status : 0;
    const refusal = gatewayRefusal({ status, body: err.text, retryAfterFrom: err.text }, isActive(), '[InputBar] silent renew failed after 401:');
    if (!refusal) return setText(before + classifyChatError(err.text, proxyMode, t));
    setText(refusal.text);
    if (refusal.noSavings) {
      acc.tokensSaved = 0;
      acc.recallCount = 0;
      showFields({ tokensSaved: 0, recallCount: 0 });
    }
    if (refusal.recoverKey) {
      // The stored answer keeps the "refreshing" text; the shown one tells how it went.
      try {
        showFields({ content: t(await refusal.recoverKey()) });
      } catch (e) {
        console.error('[InputBar] VANTO auto-recovery failed:', e);
        showFields({ content: t('chat.vantoKeyFetchFailed') });
      }
    }
  }
}

export function __resetStreamForTests(): void {
  current = null;
}
