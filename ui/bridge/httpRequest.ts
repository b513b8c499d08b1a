// One request through the host's HTTP bridge, with the web view's own fetch
// as the fallback when the bridge call fails (but not when the host refused
// the answer for its size: the web view would only hold it whole instead).
import { sendHttpRequest, type ApiResponse } from './host';

export interface HttpRequestOptions {
  method?: string;
  headers?: Record<string, string>;
  body?: string;
}

export async function httpRequest(url: string, options: HttpRequestOptions = {}): Promise<ApiResponse> {
  const method = options.method ?? 'GET';
  const headers = options.headers ?? {};
  const body = options.body ? options.body : null;
  try {
    return await sendHttpRequest({ url, method, headers, body });
  } catch (error) {
    if (typeof error === 'string' && error.startsWith('Response too large (')) throw error;
    const answer = await fetch(url, { method, headers, body });
    const answerHeaders: Record<string, string> = {};
    answer.headers.forEach((value, name) => {
      answerHeaders[name] = value;
    });
    return { status: answer.status, body: await answer.text(), headers: answerHeaders };
  }
}
