// Writing an answer to the file its prompt named, after the user agreed.
import { create } from 'zustand';
import { t } from '../../shared/i18n/i18n';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { stripOrvexTags } from '../lib/stripOrvexTags';
import { confirmQuestion, writeTextFileWithDirs } from '../../bridge/chatCommands';
import { SAVE_ERR_VISIBLE_MS, SAVE_OK_VISIBLE_MS } from './prompts';
import { isAbsoluteTarget, resolveSaveFile, type SaveRequest } from './savePath';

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
  return (CONFIRM_TEXT[language] ?? CONFIRM_TEXT.en!).replace('${path}', path);
}

/** Writes the answer to the target; a blank answer, a relative target or a "no" writes nothing. */
export async function saveAnswerToTarget(target: SaveRequest, answer: string, now = new Date()): Promise<void> {
  const contents = stripOrvexTags(answer);
  if (contents.trim() === '' || !isAbsoluteTarget(target.path)) return;
  const path = resolveSaveFile(target.path, now);
  if (!(await confirmQuestion(saveConfirmText(path)))) return;
  const { show } = useSaveStatusStore.getState();
  show({ state: 'pending', text: t('chat.saveResponseSaving').replace('${path}', path) });
  try {
    await writeTextFileWithDirs(path, contents);
    show({ state: 'ok', text: t('chat.saveResponseOk').replace('${path}', path) }, SAVE_OK_VISIBLE_MS);
  } catch (e) {
    const message = e instanceof Error ? e.message : String(e);
    show({ state: 'err', text: t('chat.saveResponseErr').replace('${error}', message) }, SAVE_ERR_VISIBLE_MS);
  }
}
