// The chat page: the conversation sidebar and, beside it, the model selector,
// the message list and the composer with its attached files, in a column that
// also takes dropped files.
import { useEffect, useRef, useState, type DragEvent } from 'react';
import { useI18n } from '../../shared/i18n/i18n';
import { readAttachments } from '../send/attachments';
import type { AttachedFile } from '../send/prompts';
import { InputBar } from './InputBar';
import { warmUpTypesetting } from './messages/math';
import { MessageList } from './messages/MessageList';
import { ChatSidebar } from './page/ChatSidebar';
import { ModelSelector } from './page/ModelSelector';

export function ChatView() {
  const { t } = useI18n();
  const [attachedFiles, setAttachedFiles] = useState<AttachedFile[]>([]);
  const [dragOver, setDragOver] = useState(false);
  const dragDepth = useRef(0);

  const append = (files: AttachedFile[]) => setAttachedFiles((list) => [...list, ...files]);
  const attachFiles = async (files: File[]) => append(await readAttachments(files));

  useEffect(() => {
    const timer = setTimeout(warmUpTypesetting, 0);
    return () => clearTimeout(timer);
  }, []);

  const hasFiles = (e: DragEvent) => Array.from(e.dataTransfer?.types ?? []).includes('Files');

  // A definite height keeps the message list virtualized inside any frame.
  return (
    <div className="flex h-screen max-h-full min-h-0">
      <h1 className="sr-only">{t('nav.chat')}</h1>
      <ChatSidebar />
      <div
        data-testid="chat-column"
        className="relative flex min-w-0 flex-1 flex-col"
        onDragEnter={(e) => {
          dragDepth.current += 1;
          if (hasFiles(e)) setDragOver(true);
        }}
        onDragLeave={() => {
          dragDepth.current -= 1;
          if (dragDepth.current <= 0) {
            dragDepth.current = 0;
            setDragOver(false);
          }
        }}
        onDragOver={(e) => e.preventDefault()}
        // The overlay goes on every drop, also one the composer takes itself.
        onDropCapture={() => {
          dragDepth.current = 0;
          setDragOver(false);
        }}
        onDrop={(e) => {
          e.preventDefault();
          const files = Array.from(e.dataTransfer.files);
          if (files.length > 0) void attachFiles(files);
        }}
      >
        {dragOver && (
          <div className="pointer-events-none absolute inset-0 z-20 flex items-center justify-center rounded-md border-2 border-dashed border-vanto-accent bg-vanto-accent/5 text-vanto-accent">
            {t('chat.dropFilesHere')}
          </div>
        )}
        <div className="flex items-center border-b border-vanto-light-border px-4 py-2 dark:border-vanto-dark-border">
          <ModelSelector />
        </div>
        <div className="min-h-0 flex-1">
          <MessageList />
        </div>
        <InputBar
          attachedFiles={attachedFiles}
          onClearFiles={() => setAttachedFiles([])}
          onRemoveFile={(i) => setAttachedFiles((list) => list.filter((_, j) => j !== i))}
          onAttachFiles={(files) => void attachFiles(files)}
          onAttachReady={append}
        />
      </div>
    </div>
  );
}
