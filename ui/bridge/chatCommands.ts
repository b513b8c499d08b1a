// Typed calls of the host commands the composer uses that the bridge has no
// typed function for yet.
import { invoke, listen, type ApiRequest, type ApiResponse, type EventHandler } from './host';

export const STREAM_EVENTS = {
  chunk: 'chat-stream-chunk',
  headers: 'chat-stream-headers',
  error: 'chat-stream-error',
  done: 'chat-stream-done',
} as const;

/** Resolves once an answer has been received (whatever its status); rejects with the host's error text. */
export function streamChatRequest(req: ApiRequest): Promise<void> {
  return invoke('stream_chat_request', { req: { ...req, body: req.body ?? null } });
}

export function abortChatStream(): Promise<void> {
  return invoke('abort_chat_stream');
}

export function listenStreamEvent<T>(event: string, handler: EventHandler<T>): Promise<() => void> {
  return listen<T>(event, handler);
}

export function writeTextFileWithDirs(path: string, contents: string): Promise<void> {
  return invoke('write_text_file_with_dirs', { path, contents });
}

/** Files dropped on this window from another application, and the drop point in page pixels. */
export interface FileDrop {
  paths: string[];
  position: { x: number; y: number };
}

export function listenFileDrop(handler: EventHandler<FileDrop>): Promise<() => void> {
  return listen<FileDrop>('file-drop', handler);
}

export function readTextFileForChat(path: string): Promise<string> {
  return invoke('read_text_file_for_chat', { path });
}

export function uploadAttachment(url: string, token: string, filename: string, data: Uint8Array): Promise<ApiResponse> {
  return invoke('upload_attachment', { url, token, filename, data: Array.from(data) });
}

/** The user's home folder, as the host sees it. */
export function homeFolder(): Promise<string> {
  return invoke('plugin:path|resolve_directory', { directory: 'home', path: '' });
}

/** The page's confirm: a native question whose answer the caller waits for. */
export async function confirmQuestion(text: string): Promise<boolean> {
  return Boolean(await Promise.resolve(window.confirm(text)));
}
