// The road of one chat message: conversation, user message, checks,
// credentials, the streamed answer (or one non-streamed call when the host
// bridge is out of reach), storing, saving to a named file and the title.
import { connect } from '../../bridge/host';
import { t } from '../../shared/i18n/i18n';
import type { ChatMessage } from '../../data/chatRecords';
import { saveMessage } from '../../data/access/messages';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { chatCompletion } from '../../models/api/chatCompletion';
import { buildVantoProxyHeaders } from '../../models/api/gatewayAuth';
import { classifyChatError, parseGatewayHeaders, parseKvrBody } from '../lib/gatewayHeaders';
import { stripOrvexTags } from '../lib/stripOrvexTags';
import { useChatStore } from '../stores/chatStore';
import { useModelStore } from '../../models/stores/modelStore';
import { useStreamingStore } from '../stores/streamingStore';
import { batchHeaderFields } from './answerFields';
import { maybeAutoTitle } from './autoTitle';
import { buildProductHeaders, buildRequestMessages, pickCredentials, type Credentials } from './buildRequest';
import { gatewayRefusal, recordGatewayTotals } from './gatewayRefusal';
import { buildUserContent, type AttachedFile } from './prompts';
import { findSaveTarget, saveAnswerToTarget } from './saveAnswer';
import type { SaveRequest } from './savePath';
import { stopCurrentStream, streamAnswer } from './streamAnswer';

const UNTITLED = ['Ny samtale', 'New conversation'];

let sending = false;

export const isSending = () => sending;

export function __resetSendForTests(): void {
  sending = false;
}

export interface SendInput {
  draft: string;
  attachedFiles: readonly AttachedFile[];
  /** Clears the draft and the attached files once the user message is stored. */
  onAccepted?: () => void;
}

function assistantMessage(convId: string, content: string, extra: Partial<ChatMessage> = {}): ChatMessage {
  return { id: crypto.randomUUID(), convId, role: 'assistant', content, tokensSaved: 0, recallCount: 0, ts: new Date().toISOString(), ...extra };
}

async function ensureConversation(prompt: string): Promise<string> {
  const chat = useChatStore.getState();
  const title = prompt.length > 40 ? `${prompt.slice(0, 40)}...` : prompt;
  const activeId = chat.activeConversationId;
  if (!activeId) {
    const now = new Date().toISOString();
    const id = crypto.randomUUID();
    await chat.addConversation({ id, title, createdAt: now, updatedAt: now });
    useChatStore.getState().setActiveConversation(id, { skipLoad: true });
    return id;
  }
  const active = chat.conversations.find((c) => c.id === activeId);
  const hasUserMessage = chat.messages.some((m) => m.convId === activeId && m.role === 'user');
  if (active && UNTITLED.includes(active.title) && !hasUserMessage) await chat.renameConversation(activeId, title);
  return activeId;
}

export async function sendMessage({ draft, attachedFiles, onAccepted }: SendInput): Promise<void> {
  const prompt = draft.trim();
  if (!prompt || useChatStore.getState().isLoading || sending || useSettingsStore.getState().showBuyCreditsModal) return;
  sending = true;
  try {
    // The request carries the conversation's whole history.
    await useChatStore.getState().completeHistory();
    // The target belongs to this send only; a send that ends without an answer drops it.
    const target = await findSaveTarget(prompt);
    const convId = await ensureConversation(prompt);
    const chat = useChatStore.getState();
    const firstTurn = !chat.messages.some((m) => m.convId === convId && m.role === 'user');
    const userMessage: ChatMessage = {
      id: crypto.randomUUID(),
      convId,
      role: 'user',
      content: buildUserContent(prompt, attachedFiles, t),
      tokensSaved: 0,
      recallCount: 0,
      ts: new Date().toISOString(),
    };
    await chat.addMessage(userMessage);
    onAccepted?.();

    const settings = useSettingsStore.getState();
    const history = useChatStore.getState().messages;
    const { messages, pinned } = await buildRequestMessages(history, settings.language);

    const modelId = useChatStore.getState().selectedModelId;
    const model = useModelStore.getState().getDisplayableModels().find((m) => m.id === modelId && !m.disabledReason);
    if (!model) return void (await useChatStore.getState().addMessage(assistantMessage(convId, t('chat.modelInactiveError'))));

    const credentials = await pickCredentials(model.providerKey);
    if (credentials.kind === 'missing') return void (await useChatStore.getState().addMessage(assistantMessage(convId, t(credentials.messageKey))));

    useChatStore.getState().setLoading(true);
    const productHeaders = await buildProductHeaders(convId, useChatStore.getState().budgetLevel, pinned);
    const proxyMode = credentials.kind === 'proxy';
    let bridge = true;
    try {
      await connect();
    } catch {
      bridge = false;
    }
    const send = { convId, modelId, credentials, messages, productHeaders, proxyMode, firstTurn, target };
    if (bridge) await sendStreamed(send);
    else await sendBatch(send);
  } finally {
    useChatStore.getState().setLoading(false);
    sending = false;
  }
}

interface PreparedSend {
  convId: string;
  modelId: string;
  credentials: Extract<Credentials, { key: string }>;
  messages: { role: string; content: unknown }[];
  productHeaders: Record<string, string>;
  proxyMode: boolean;
  firstTurn: boolean;
  target: SaveRequest | null;
}

async function sendStreamed(send: PreparedSend): Promise<void> {
  const { convId, credentials, proxyMode } = send;
  const placeholder = assistantMessage(convId, '', { modelUsed: send.modelId });
  await useChatStore.getState().addMessage(placeholder);
  useStreamingStore.getState().setStreaming(placeholder.id);
  try {
    const credentialHeaders = proxyMode
      ? await buildVantoProxyHeaders(credentials.key)
      : { Authorization: `Bearer ${credentials.key}` };
    const outcome = await streamAnswer({
      request: {
        url: `${credentials.base}/v1/chat/completions`,
        method: 'POST',
        headers: { 'Content-Type': 'application/json', ...credentialHeaders, ...send.productHeaders },
        body: JSON.stringify({ model: send.modelId, messages: send.messages, stream: true }),
      },
      placeholder,
      proxyMode,
      firstTurn: send.firstTurn,
    });
    if (outcome.failedEarly) return;
    // The display catches up first, so the title is asked about what the user
    // saw; the answer is stored before the questions of the save and the title.
    await outcome.displayed;
    await saveMessage({ ...outcome.message, content: stripOrvexTags(outcome.message.content) }).catch((e) =>
      console.error('[InputBar] saveMessage failed:', e),
    );
    if (send.target && outcome.answered) await saveAnswerToTarget(send.target, outcome.message.content);
    await maybeAutoTitle(convId);
  } finally {
    if (useStreamingStore.getState().messageId === placeholder.id) useStreamingStore.getState().setStreaming(null);
  }
}

async function sendBatch(send: PreparedSend): Promise<void> {
  const { convId, credentials, proxyMode } = send;
  const add = (content: string, extra: Partial<ChatMessage> = {}) =>
    useChatStore.getState().addMessage(assistantMessage(convId, content, extra));
  try {
    const answer = await chatCompletion(credentials.base, credentials.key, send.messages as never, send.modelId, send.productHeaders);
    const refusal = gatewayRefusal(
      { status: answer.status, body: JSON.stringify(answer.data ?? {}), retryAfterFrom: answer.headers },
      true,
      '[InputBar] batch-mode silent renew failed after 401:',
    );
    if (refusal) {
      await add(refusal.text);
      if (refusal.recoverKey) {
        try {
          await add(t(await refusal.recoverKey()));
        } catch (e) {
          console.error('[InputBar] batch VANTO auto-recovery failed:', e);
        }
      }
      return;
    }
    const info = proxyMode ? parseGatewayHeaders(answer.headers) : null;
    if (info) recordGatewayTotals(info, convId, false);
    const data = answer.data ?? {};
    if (Array.isArray(data.choices) && data.choices.length > 0) {
      const content = data.choices[0]?.message?.content;
      const extra: Partial<ChatMessage> = info ? batchHeaderFields(info, send.firstTurn) : {};
      let kvr = info && info.kvr.confidence !== 0 ? { ...info.kvr } : undefined;
      const bodyKvr = parseKvrBody((data as Record<string, unknown>)._kvr);
      if ((bodyKvr.confidence ?? 0) > 0) kvr = { ...(kvr ?? (info?.kvr ?? emptyKvr())), ...bodyKvr };
      if (kvr) extra.kvrData = kvr;
      const text = typeof content === 'string' ? content : '';
      await add(text, extra);
      if (send.target) await saveAnswerToTarget(send.target, text);
      await maybeAutoTitle(convId);
      return;
    }
    const error = (data as { error?: unknown }).error;
    if (error && typeof error === 'object') {
      const message = (error as { message?: unknown }).message;
      await add(classifyChatError(typeof message === 'string' ? message : 'unexpected response', proxyMode, t));
      return;
    }
    await add(`${t('chat.apiError')}: Unexpected response shape`);
  } catch (e) {
    await add(`${t('chat.apiError')}: ${e instanceof Error ? e.message : String(e)}`);
  }
}

const emptyKvr = () => ({ confidence: 0, level: '', sources: [], alignment: '', alignmentChecks: [], processId: '', processSteps: [], sourceCount: 0 });

/** The stop button: ends the running answer (the stop text stands in when nothing arrived). */
export function stopGeneration(): void {
  stopCurrentStream();
}

