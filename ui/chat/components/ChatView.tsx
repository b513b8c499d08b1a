// The chat page: the conversation sidebar and, beside it, the notices, two
// header rows of small widgets, the message list, the memory graph, the
// composer with its attached files and the budget slider, in a column that
// also takes dropped files.
import { useEffect, useRef, useState, type DragEvent } from 'react';
import { listenFileDrop, readTextFileForChat } from '../../bridge/chatCommands';
import { useI18n } from '../../shared/i18n/i18n';
import { readAttachments } from '../send/attachments';
import { lastSegment } from '../send/savePath';
import type { AttachedFile } from '../send/prompts';
import { InputBar } from './InputBar';
import { warmUpTypesetting } from './messages/math';
import { MessageList } from './messages/MessageList';
import { BudgetSlider } from './page/BudgetSlider';
import { ChatSidebar } from './page/ChatSidebar';
import { BalanceChip, ConversationSavingsStrip, EnvironmentStrip } from './page/HeaderWidgets';
import { MemoryGraph } from './page/MemoryGraph';
import { ModelSelector } from './page/ModelSelector';
import { DirectModeNotice, LowBalanceBanner } from './page/Notices';
import { dropStep, type DragStep, type DropState } from './page/pageRules';

const headerRow = 'flex min-h-9 items-center justify-between gap-3 border-b border-vanto-light-border px-4 py-1 dark:border-vanto-dark-border';

export function ChatView() {
  const { t } = useI18n();
  const [attachedFiles, setAttachedFiles] = useState<AttachedFile[]>([]);
  const [dragOver, setDragOver] = useState(false);
  const drop = useRef<DropState>({ depth: 0, over: false });

  const append = (files: AttachedFile[]) => setAttachedFiles((list) => [...list, ...files]);
  const attachFiles = async (files: File[]) => append(await readAttachments(files));

  useEffect(() => {
    const timer = setTimeout(warmUpTypesetting, 0);
    return () => clearTimeout(timer);
  }, []);

  // The web view hands the page no files for a drag from another
  // application; the host passes their paths on, and they are read in order.
  const column = useRef<HTMLDivElement>(null);
  useEffect(() => {
    let active = true;
    let stop: (() => void) | undefined;
    void listenFileDrop(async ({ payload }) => {
      const { x, y } = payload.position;
      if (!column.current?.contains(document.elementFromPoint(x, y))) return;
      const files: AttachedFile[] = [];
      for (const path of payload.paths) {
        try {
          files.push({ name: lastSegment(path), content: await readTextFileForChat(path) });
        } catch (e) {
          console.warn('[ChatView] dropped file not read:', path, e);
        }
      }
      if (active) append(files);
    }).then(
      (unlisten) => (active ? (stop = unlisten) : unlisten()),
      // Without the subscription a drop on this window only attaches nothing.
      (e: unknown) => console.warn('[ChatView] file drops not heard:', e),
    );
    return () => {
      active = false;
      stop?.();
    };
  }, []);

  const step = (s: DragStep) => {
    drop.current = dropStep(drop.current, s);
    setDragOver(drop.current.over);
  };
  // A drag of files from another application shows only as a uri-list here.
  const hasFiles = (e: DragEvent) => {
    const types = Array.from(e.dataTransfer?.types ?? []);
    return types.includes('Files') || types.includes('text/uri-list');
  };

  // A definite height keeps the message list virtualized inside any frame.
  return (
    <div className="flex h-screen max-h-full min-h-0">
      <h1 className="sr-only">{t('nav.chat')}</h1>
      <ChatSidebar />
      <div
        ref={column}
        data-testid="chat-column"
        className="relative flex min-w-0 flex-1 flex-col"
        onDragEnter={(e) => step({ type: 'enter', files: hasFiles(e) })}
        onDragLeave={() => step({ type: 'leave' })}
        onDragOver={(e) => e.preventDefault()}
        // The overlay goes on every drop, also one the composer takes itself.
        onDropCapture={() => step({ type: 'drop' })}
        onDrop={(e) => {
          e.preventDefault();
          const files = Array.from(e.dataTransfer.files);
          if (files.length > 0) void attachFiles(files);
        }}
      >
        {dragOver && (
          <div
            data-testid="drop-overlay"
            className="pointer-events-none absolute inset-0 z-20 flex items-center justify-center rounded-md border-2 border-dashed border-vanto-accent bg-vanto-accent/5 text-vanto-accent"
          >
            {t('chat.dropFilesHere')}
          </div>
        )}
        <DirectModeNotice />
        <LowBalanceBanner />
        <div className={`${headerRow} bg-vanto-light-surface dark:bg-vanto-dark-surface`}>
          <BalanceChip />
          <ConversationSavingsStrip />
        </div>
        <div className={headerRow}>
          <ModelSelector />
          <EnvironmentStrip />
        </div>
        <div className="min-h-0 flex-1">
          <MessageList />
        </div>
        <MemoryGraph />
        <InputBar
          attachedFiles={attachedFiles}
          onClearFiles={() => setAttachedFiles([])}
          onRemoveFile={(i) => setAttachedFiles((list) => list.filter((_, j) => j !== i))}
          onAttachFiles={(files) => void attachFiles(files)}
          onAttachReady={append}
        />
        <BudgetSlider />
      </div>
    </div>
  );
}
