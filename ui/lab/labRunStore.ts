// The lab's run state, kept outside the page so that a run outlives leaving it.
import { create } from 'zustand';
import { t } from '../shared/i18n/i18n';
import type { LabTestDefinition } from './catalogue';
import type { LabRunOutcome } from './contract';
import { errorMessage } from './helpers';
import { SIGNED_OUT, runLabTest } from './runner';

interface LabRunState {
  isRunning: boolean;
  selectedTestId: string | null;
  output: string;
  cancelHandle: AbortController | null;
  /** Which run may still write here; a run of a departed user may not. */
  runId: number;
  setRunning(isRunning: boolean): void;
  setSelectedTestId(id: string | null): void;
  setOutput(output: string): void;
  resetForLogout(): void;
}

export const useLabRunStore = create<LabRunState>()((set, get) => ({
  isRunning: false,
  selectedTestId: null,
  output: '',
  cancelHandle: null,
  runId: 0,
  setRunning: (isRunning) => set({ isRunning }),
  setSelectedTestId: (selectedTestId) => set({ selectedTestId }),
  setOutput: (output) => set({ output }),
  resetForLogout: () => {
    // No more billed calls under a user who has left.
    get().cancelHandle?.abort(SIGNED_OUT);
    set({ isRunning: false, selectedTestId: null, output: '', cancelHandle: null, runId: get().runId + 1 });
  },
}));

/**
 * Starts a run unless one is going on. Resolves to its outcome, or to null
 * when nothing was started or the store was reset while it ran.
 */
export async function startLabRun(definition: LabTestDefinition, modelOverride: string): Promise<LabRunOutcome | null> {
  const store = useLabRunStore;
  if (store.getState().isRunning) return null;
  const runId = store.getState().runId + 1;
  const handle = new AbortController();
  store.setState({ isRunning: true, output: '', cancelHandle: handle, runId });
  const current = () => store.getState().runId === runId;

  let collected = '';
  let outcome: LabRunOutcome;
  try {
    outcome = await runLabTest(definition, {
      signal: handle.signal,
      modelOverride: modelOverride || undefined,
      onLog: (line) => {
        collected = collected ? `${collected}\n${line}` : line;
        if (current()) store.setState({ output: collected });
      },
    });
    if (current()) store.setState({ output: outcome.output || collected });
  } catch (e) {
    const message = errorMessage(e);
    outcome = { ok: false, output: message, durationMs: 0 };
    if (current()) store.setState({ output: `${errorPrefix()}${message}` });
  } finally {
    if (current()) store.setState({ isRunning: false, cancelHandle: null });
  }
  return current() ? outcome : null;
}

export function errorPrefix(): string {
  const text = t('common.errorPrefix');
  return text.endsWith(' ') ? text : `${text} `;
}

export function cancelLabRun(): void {
  useLabRunStore.getState().cancelHandle?.abort();
}
