// One non-streamed chat call, routed to the gateway, an Anthropic-style
// messages interface or an OpenAI-style chat-completions interface, and
// always answered in the OpenAI chat-completions shape.
import { getDefaultModelForProvider, getModel, getProviderBaseURL } from './catalog';
import { buildVantoProxyHeaders, isGatewayAddress } from './gatewayAuth';
import { httpRequest } from '../../bridge/httpRequest';
import { detectProvider } from './providerDetection';

export interface ChatCompletionMessage {
  role: 'system' | 'user' | 'assistant';
  content: unknown;
  [member: string]: unknown;
}

export interface ChatCompletionData {
  id?: string;
  choices?: { message: { role: string; content: unknown }; finish_reason?: string | null; [k: string]: unknown }[];
  usage?: { prompt_tokens: number; completion_tokens: number; total_tokens: number };
  error?: unknown;
  [member: string]: unknown;
}

export interface ChatCompletionResult {
  data: ChatCompletionData;
  /** Names in lower case. */
  headers: Record<string, string>;
  status: number;
}

export const PUBLIC_OPENAI_ORIGIN = 'https://api.openai.com';
export const ANTHROPIC_VERSION = '2023-06-01';
export const DEFAULT_MAX_TOKENS = 4096;

const GATEWAY_PROVIDER = 'vanto';

export async function chatCompletion(
  baseUrl: string,
  apiKey: string,
  messages: ChatCompletionMessage[],
  model: string,
  extraHeaders: Record<string, string> = {},
  tools?: unknown[],
): Promise<ChatCompletionResult> {
  const toGateway = isGatewayAddress(baseUrl);
  const provider = toGateway ? GATEWAY_PROVIDER : await detectProvider(apiKey);
  if (!provider) throw new Error('Unable to detect provider from API key — set provider manually in Settings → Providers.');

  const modelId = model || (await getDefaultModelForProvider(provider));
  if (!modelId) throw new Error(`No default model in catalog for provider "${provider}" — pick a model manually.`);

  if (provider === GATEWAY_PROVIDER || toGateway) {
    const base = baseUrl || (await getProviderBaseURL(GATEWAY_PROVIDER));
    if (!base) throw new Error('Vanto proxy URL not in catalog and no baseURL provided.');
    return openAiChatCompletions(base, apiKey, messages, modelId, extraHeaders, tools);
  }

  const base = !baseUrl || baseUrl === PUBLIC_OPENAI_ORIGIN ? ((await getProviderBaseURL(provider)) ?? baseUrl) : baseUrl;
  if (!base) throw new Error(`No base URL in catalog for provider "${provider}".`);
  if (provider === 'anthropic') return anthropicMessages(base, apiKey, messages, modelId, extraHeaders);
  return openAiChatCompletions(base, apiKey, messages, modelId, extraHeaders, tools);
}

async function openAiChatCompletions(
  base: string,
  apiKey: string,
  messages: ChatCompletionMessage[],
  model: string,
  extraHeaders: Record<string, string>,
  tools?: unknown[],
): Promise<ChatCompletionResult> {
  const auth = isGatewayAddress(base) ? await buildVantoProxyHeaders(apiKey) : { Authorization: `Bearer ${apiKey}` };
  const body: Record<string, unknown> = { model, messages };
  if (tools && tools.length > 0) {
    body.tools = tools;
    body.tool_choice = 'auto';
  }
  const answer = await httpRequest(`${base}/v1/chat/completions`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', ...auth, ...extraHeaders },
    body: JSON.stringify(body),
  });
  return { data: parseJsonBody(answer.body, answer.status) as ChatCompletionData, headers: answer.headers, status: answer.status };
}

interface AnthropicAnswer {
  id?: string;
  content?: { type?: string; text?: unknown }[];
  stop_reason?: string | null;
  usage?: { input_tokens?: number; output_tokens?: number };
  error?: { message?: unknown } & Record<string, unknown>;
}

async function anthropicMessages(
  base: string,
  apiKey: string,
  messages: ChatCompletionMessage[],
  model: string,
  extraHeaders: Record<string, string>,
): Promise<ChatCompletionResult> {
  const system = messages.find((m) => m.role === 'system')?.content;
  const turns = messages.filter((m) => m.role !== 'system').map((m) => ({ role: m.role, content: m.content }));
  let maxTokens = DEFAULT_MAX_TOKENS;
  try {
    const known = await getModel(model);
    if (known && known.max_output_tokens > 0) maxTokens = known.max_output_tokens;
  } catch {
    // A failed lookup counts as not found.
  }
  const body: Record<string, unknown> = { model, max_tokens: maxTokens, messages: turns };
  if (system !== undefined) body.system = system;
  const answer = await httpRequest(`${base}/v1/messages`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'x-api-key': apiKey, 'anthropic-version': ANTHROPIC_VERSION, ...extraHeaders },
    body: JSON.stringify(body),
  });
  const parsed = (parseJsonBody(answer.body, answer.status) ?? {}) as AnthropicAnswer;
  const first = Array.isArray(parsed.content) ? parsed.content[0] : undefined;
  const content = first?.text ?? parsed.error?.message ?? '';
  const prompt = parsed.usage?.input_tokens ?? 0;
  const completion = parsed.usage?.output_tokens ?? 0;
  const data: ChatCompletionData = {
    id: parsed.id ?? '',
    choices: [{ message: { role: 'assistant', content }, finish_reason: parsed.stop_reason || 'stop' }],
    usage: { prompt_tokens: prompt, completion_tokens: completion, total_tokens: prompt + completion },
  };
  if (parsed.error) {
    data.error = parsed.error;
    data.choices = [];
  }
  return { data, headers: answer.headers, status: answer.status };
}

/** The parsed body; a body that is not JSON becomes a synthetic `error`. */
export function parseJsonBody(text: string, status: number): unknown {
  try {
    return JSON.parse(text);
  } catch {
    if (status >= 400) {
      const clean = text.slice(0, 200).replace(/<[^<>]*>/g, '').trim();
      return { error: { message: `HTTP ${status}: ${clean || 'Server error'}` } };
    }
    return { error: { message: `Unexpected response (not JSON): ${text.slice(0, 100)}` } };
  }
}
