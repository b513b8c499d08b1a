// The chat page: for now the message list and the composer with its
// attached files, in a column that also takes dropped files.
import { useRef, useState, type DragEvent } from 'react';
import { useI18n } from '../../frame/i18n/i18n';
import { readAttachments } from '../send/attachments';
import type { AttachedFile } from '../send/prompts';
import { InputBar } from './InputBar';
import { MessageList } from './messages/MessageList';

export function ChatView() {
  const { t } = useI18n();
  const [attachedFiles, setAttachedFiles] = useState<AttachedFile[]>([]);
  const [dragOver, setDragOver] = useState(false);
  const dragDepth = useRef(0);

  const append = (files: AttachedFile[]) => setAttachedFiles((list) => [...list, ...files]);
  const attachFiles = async (files: File[]) => append(await readAttachments(files));

  const hasFiles = (e: DragEvent) => Array.from(e.dataTransfer?.types ?? []).includes('Files');

  return (
    <div className="flex h-full min-h-0">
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
        onDrop={(e) => {
          e.preventDefault();
          dragDepth.current = 0;
          setDragOver(false);
          const files = Array.from(e.dataTransfer.files);
          if (files.length > 0) void attachFiles(files);
        }}
      >
        {dragOver && (
          <div className="pointer-events-none absolute inset-0 z-20 flex items-center justify-center rounded-md border-2 border-dashed border-vanto-accent bg-vanto-accent/5 text-vanto-accent">
            {t('chat.dropFilesHere')}
          </div>
        )}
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
