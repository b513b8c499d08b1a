// Writing an answer to the file its prompt named, after the user agreed.
import { create } from 'zustand';
import { fill, t } from '../../shared/i18n/i18n';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { stripOrvexTags } from '../lib/stripOrvexTags';
import { confirmQuestion, homeFolder, writeTextFileWithDirs } from '../../bridge/chatCommands';
import { SAVE_ERR_VISIBLE_MS, SAVE_OK_VISIBLE_MS } from './prompts';
import { detectSaveRequest, resolveSaveFile, type SaveRequest } from './savePath';

export interface SaveStatus {
  state: 'pending' | 'ok' | 'err';
  text: string;
}

interface SaveStatusState {
  status: SaveStatus | null;
  show(status: SaveStatus | null, hideAfterMs?: number): void;
}

let hideTimer: ReturnType<typeof setTimeout> | undefined;

export const useSaveStatusStore = create<SaveStatusState>()((set) => ({
  status: null,
  show(status, hideAfterMs) {
    clearTimeout(hideTimer);
    set({ status });
    if (hideAfterMs) hideTimer = setTimeout(() => set({ status: null }), hideAfterMs);
  },
}));

// Not in the dictionary yet; the confirm names the file and that it is replaced.
const CONFIRM_TEXT: Record<string, string> = {
  en: 'Save the answer to ${path}? An existing file is replaced.',
  nb: 'Lagre svaret i ${path}? En eksisterende fil blir erstattet.',
};

export function saveConfirmText(path: string): string {
  const language = useSettingsStore.getState().language;
  return fill(CONFIRM_TEXT[language] ?? CONFIRM_TEXT.en!, '${path}', path);
}

/** The save target a prompt names inside the user's home folder, or null. */
export async function findSaveTarget(prompt: string): Promise<SaveRequest | null> {
  if (!prompt.includes('/')) return null;
  const home = await homeFolder().catch(() => null);
  return detectSaveRequest(prompt, home);
}

/** Writes the answer to the target; a blank answer or a "no" writes nothing. */
export async function saveAnswerToTarget(target: SaveRequest, answer: string, now = new Date()): Promise<void> {
  const contents = stripOrvexTags(answer);
  if (contents.trim() === '') return;
  const path = resolveSaveFile(target.path, now);
  if (!(await confirmQuestion(saveConfirmText(path)))) return;
  const { show } = useSaveStatusStore.getState();
  show({ state: 'pending', text: fill(t('chat.saveResponseSaving'), '${path}', path) });
  try {
    await writeTextFileWithDirs(path, contents);
    show({ state: 'ok', text: fill(t('chat.saveResponseOk'), '${path}', path) }, SAVE_OK_VISIBLE_MS);
  } catch (e) {
    const message = e instanceof Error ? e.message : String(e);
    show({ state: 'err', text: fill(t('chat.saveResponseErr'), '${error}', message) }, SAVE_ERR_VISIBLE_MS);
  }
}
