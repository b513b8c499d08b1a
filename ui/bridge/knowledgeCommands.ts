// Typed calls of the host commands and the open dialog the knowledge base uses.
import { invoke, pluginCall, type ApiResponse, type FileFilter } from './host';

/** One GET of a public https address; a status of 400 or more is an answer, not an error. */
export function fetchPublicUrl(url: string): Promise<ApiResponse> {
  return invoke('fetch_public_url', { url });
}

/** A text file, read whole as UTF-8 (at most 20 MiB). */
export function readFileContent(path: string): Promise<string> {
  return invoke('read_file_content', { path });
}

/** A file's bytes (at most 20 MiB). */
export async function readFileBytes(path: string): Promise<Uint8Array> {
  return Uint8Array.from(await invoke<number[]>('read_file_bytes', { path }));
}

export interface Bookmark {
  title: string;
  url: string;
  folder: string;
  browser: string;
}

/** The web bookmarks of the browsers' default profiles, one flat list. */
export function readBrowserBookmarks(): Promise<Bookmark[]> {
  return invoke('read_browser_bookmarks');
}

/** Opens an http(s) address in the user's default browser. */
export function openExternalUrl(url: string): Promise<void> {
  return invoke('open_external_url', { url });
}

/** The native open dialog for several files; resolves with the chosen paths, or null when cancelled. */
export async function openFilesDialog(options: { title?: string; filters?: FileFilter[] }): Promise<string[] | null> {
  const chosen = await pluginCall<string[] | string | null | undefined>('dialog', 'open', { ...options, multiple: true });
  if (chosen == null) return null;
  return Array.isArray(chosen) ? chosen : [chosen];
}
