import { useMemo, useState } from 'react';
import type { ChatMessage } from '../../../data/chatRecords';
import { useSettingsStore } from '../../../data/settings/settingsStore';
import { useI18n } from '../../../shared/i18n/i18n';
import { stripOrvexTags } from '../../lib/stripOrvexTags';
import { useStreamingStore } from '../../stores/streamingStore';
import { CompressionBar } from './CompressionBar';
import { CostDetails } from './CostDetails';
import { KvrBadge } from './KvrBadge';
import { MessageContent } from './MessageContent';
import { ModeBadge } from './ModeBadge';
import { OwnKeyEstimate } from './OwnKeyEstimate';
import { RecallPopover } from './RecallPopover';
import { TypingIndicator } from './TypingIndicator';

export function MessageBubble({ message }: { message: ChatMessage }) {
  const isUser = message.role === 'user';
  const streaming = useStreamingStore((s) => s.messageId === message.id);
  const showSavingsBox = useSettingsStore((s) => s.showSavingsBox);
  const text = useMemo(() => (isUser ? message.content : stripOrvexTags(message.content)), [isUser, message.content]);
  return (
    <div className={`flex ${isUser ? 'justify-end' : 'justify-start'}`} data-role={message.role}>
      <div
        className={`max-w-[75%] rounded-lg px-3 py-2 text-sm ${
          isUser
            ? 'bg-vanto-accent text-vanto-light-bg'
            : 'bg-vanto-light-surface text-vanto-light-text dark:bg-vanto-dark-surface dark:text-vanto-dark-text'
        }`}
      >
        {text !== '' ? <MessageContent text={text} live={streaming} /> : !isUser && streaming && <TypingIndicator />}
        {!isUser && showSavingsBox && <AnswerDetails message={message} />}
      </div>
    </div>
  );
}

function AnswerDetails({ message: m }: { message: ChatMessage }) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  return (
    <div className="mt-1 text-xs">
      <button
        type="button"
        className="text-vanto-light-muted dark:text-vanto-dark-muted"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        {t('chat.messageDetails')} {open ? '▴' : '▾'}
      </button>
      {open && (
        <div className="mt-1 flex flex-col items-start gap-1">
          {m.recallCount > 0 && m.firstTurn !== true && (
            <RecallPopover count={m.recallCount} keywords={m.recallKeywords} sources={m.recallSources} />
          )}
          <CompressionBar originalTokens={m.originalTokens} compressedTokens={m.compressedTokens} ratio={m.compressionRatio} />
          <CostDetails message={m} />
          <OwnKeyEstimate message={m} />
          <ModeBadge mode={m.mode} firstTurn={m.firstTurn} balanceEstimated={m.balanceEstimated} degradedReason={m.billingDegradedReason} />
          {m.modelUsed && (
            <div className="text-vanto-light-muted dark:text-vanto-dark-muted">
              <span className="font-mono">{m.modelUsed}</span>
              {m.routingReason && (
                <>
                  {' — '}
                  <em>{m.routingReason}</em>
                </>
              )}
            </div>
          )}
          {m.kvrData && m.kvrData.confidence > 0 && (
            <KvrBadge kvr={m.kvrData} modelUsed={m.modelUsed} recallCount={m.recallCount} keywords={m.recallKeywords} />
          )}
        </div>
      )}
    </div>
  );
}
