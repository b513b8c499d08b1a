// The composer at the foot of the chat page.
import { useEffect, useLayoutEffect, useRef, useState, type ClipboardEvent, type DragEvent, type KeyboardEvent } from 'react';
import { useI18n } from '../../shared/i18n/i18n';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { useChatStore } from '../stores/chatStore';
import { takePastedPaths } from '../send/attachments';
import { INPUT_MAX_HEIGHT_PX, QUICK_COMMANDS, type AttachedFile } from '../send/prompts';
import { useSaveStatusStore } from '../send/saveAnswer';
import { findPastedPaths } from '../send/savePath';
import { sendMessage, stopGeneration } from '../send/sendMessage';

export interface InputBarProps {
  attachedFiles: AttachedFile[];
  onClearFiles: () => void;
  onRemoveFile: (index: number) => void;
  onAttachFiles: (files: File[]) => void;
  onAttachReady: (files: AttachedFile[]) => void;
}

const border = 'border-vanto-light-border dark:border-vanto-dark-border';
const surface = 'bg-vanto-light-surface dark:bg-vanto-dark-surface';
const muted = 'text-vanto-light-muted dark:text-vanto-dark-muted';

export function InputBar({ attachedFiles, onClearFiles, onRemoveFile, onAttachFiles, onAttachReady }: InputBarProps) {
  const { t } = useI18n();
  const [draft, setDraft] = useState('');
  const [pasting, setPasting] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const [autoSendText, setAutoSendText] = useState<string | null>(null);
  const isLoading = useChatStore((s) => s.isLoading);
  const seed = useChatStore((s) => s.pendingSeedPrompt);
  const buyCreditsOpen = useSettingsStore((s) => s.showBuyCreditsModal);
  const saveStatus = useSaveStatusStore((s) => s.status);
  const input = useRef<HTMLTextAreaElement>(null);
  const picker = useRef<HTMLInputElement>(null);
  const menu = useRef<HTMLDivElement>(null);

  // Every change of the draft, typed or put there (a paste, a quick command,
  // a seed prompt, a sent draft cleared), fits the input to it.
  useLayoutEffect(() => {
    const el = input.current;
    if (!el) return;
    el.style.height = 'auto';
    el.style.height = `${Math.min(el.scrollHeight, INPUT_MAX_HEIGHT_PX)}px`;
  }, [draft]);

  const send = (text = draft) =>
    sendMessage({
      draft: text,
      attachedFiles,
      onAccepted: () => {
        setDraft('');
        onClearFiles();
      },
    });

  useEffect(() => {
    if (!seed) return;
    setDraft(seed.text);
    setAutoSendText(seed.autoSend ? seed.text : null);
    useChatStore.getState().setPendingSeedPrompt(null);
  }, [seed]);

  useEffect(() => {
    if (autoSendText !== null && draft === autoSendText) {
      setAutoSendText(null);
      void send(draft);
    }
  });

  useEffect(() => {
    if (!menuOpen) return;
    const close = (e: MouseEvent) => {
      if (!menu.current?.contains(e.target as Node)) setMenuOpen(false);
    };
    document.addEventListener('mousedown', close);
    return () => document.removeEventListener('mousedown', close);
  }, [menuOpen]);

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === 'Enter' && !e.shiftKey) {
      e.preventDefault();
      void send();
    }
  };

  const onPaste = async (e: ClipboardEvent<HTMLTextAreaElement>) => {
    const pasted = e.clipboardData.getData('text');
    const paths = findPastedPaths(pasted);
    if (!paths) return;
    const el = e.currentTarget;
    const [start, end] = [el.selectionStart, el.selectionEnd];
    e.preventDefault();
    setPasting(true);
    try {
      const taken = await takePastedPaths(pasted, paths);
      setDraft((d) => d.slice(0, start) + taken.text + d.slice(end));
      if (taken.files.length > 0) onAttachReady(taken.files);
    } finally {
      setPasting(false);
    }
  };

  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    // The page's own drop zone around us would attach the same files again.
    e.stopPropagation();
    const files = Array.from(e.dataTransfer.files);
    if (files.length > 0) onAttachFiles(files);
  };

  const pickCommand = (prefix: string) => {
    setDraft((d) => prefix + d);
    setMenuOpen(false);
    input.current?.focus();
  };

  return (
    <div className={`border-t p-3 ${border}`} onDragOver={(e) => e.preventDefault()} onDrop={onDrop}>
      {saveStatus && (
        <div
          role="status"
          className={`mb-2 flex items-center justify-between rounded-md px-3 py-1 text-sm ${
            saveStatus.state === 'err' ? 'text-vanto-danger' : saveStatus.state === 'ok' ? 'text-vanto-success' : muted
          }`}
        >
          <span>{saveStatus.text}</span>
          <button type="button" aria-label={t('common.close')} onClick={() => useSaveStatusStore.getState().show(null)}>
            ×
          </button>
        </div>
      )}
      {attachedFiles.length > 0 && (
        <ul className="mb-2 flex flex-wrap gap-2">
          {attachedFiles.map((f, i) => (
            <li key={`${f.name}-${i}`} className={`flex items-center gap-1 rounded-full border px-2 py-0.5 text-xs ${border} ${surface}`}>
              <span>{f.name}</span>
              <button type="button" aria-label={`${t('chat.delete')} ${f.name}`} onClick={() => onRemoveFile(i)}>
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
      <div className="flex items-end gap-2">
        <div className="relative" ref={menu}>
          <button type="button" className={`rounded-md border px-2 py-1 text-sm ${border}`} onClick={() => setMenuOpen((o) => !o)}>
            {t('chat.commands')}
          </button>
          {menuOpen && (
            <div role="menu" className={`absolute bottom-full left-0 z-10 mb-1 w-64 rounded-md border p-1 shadow ${border} ${surface}`}>
              <div className={`px-2 py-1 text-xs font-semibold ${muted}`}>{t('chat.commands')}</div>
              {QUICK_COMMANDS.map((c) => (
                <button
                  key={c.id}
                  role="menuitem"
                  type="button"
                  className="block w-full rounded px-2 py-1 text-left text-sm hover:bg-vanto-accent/10"
                  onClick={() => pickCommand(c.prefix)}
                >
                  <span>{t(c.labelKey)}</span>
                  {c.descriptionKey && <span className={`block text-xs ${muted}`}>{t(c.descriptionKey)}</span>}
                </button>
              ))}
            </div>
          )}
        </div>
        <button
          type="button"
          className={`rounded-md border px-2 py-1 text-sm ${border}`}
          disabled={isLoading}
          onClick={() => picker.current?.click()}
        >
          {t('chat.attachFile')}
        </button>
        <input
          ref={picker}
          type="file"
          multiple
          hidden
          data-testid="attach-picker"
          onChange={(e) => {
            const files = Array.from(e.target.files ?? []);
            e.target.value = '';
            if (files.length > 0) onAttachFiles(files);
          }}
        />
        <textarea
          ref={input}
          rows={1}
          value={draft}
          aria-label={t('chat.placeholder')}
          placeholder={pasting ? t('chat.pastePathReading') : t('chat.placeholder')}
          disabled={isLoading || pasting}
          className={`flex-1 resize-none rounded-md border px-3 py-2 text-sm ${border} ${surface}`}
          style={{ maxHeight: INPUT_MAX_HEIGHT_PX }}
          onChange={(e) => setDraft(e.target.value)}
          onKeyDown={onKeyDown}
          onPaste={(e) => void onPaste(e)}
        />
        {isLoading ? (
          <button type="button" className="grid rounded-md bg-vanto-danger px-4 py-2 text-sm font-medium text-white" onClick={stopGeneration}>
            <SameWidth shown={t('chat.stopGeneration')} other={t('chat.send')} />
          </button>
        ) : (
          <button
            type="button"
            className="grid rounded-md bg-vanto-accent px-4 py-2 text-sm font-medium text-white hover:bg-vanto-accent2 disabled:opacity-50"
            disabled={draft.trim() === '' || buyCreditsOpen}
            onClick={() => void send()}
          >
            <SameWidth shown={t('chat.send')} other={t('chat.stopGeneration')} />
          </button>
        )}
      </div>
    </div>
  );
}

// Send and stop take the same width, so the input beside them keeps its size while an answer streams.
function SameWidth({ shown, other }: { shown: string; other: string }) {
  return (
    <>
      <span className="col-start-1 row-start-1">{shown}</span>
      <span aria-hidden="true" className="invisible col-start-1 row-start-1">
        {other}
      </span>
    </>
  );
}
