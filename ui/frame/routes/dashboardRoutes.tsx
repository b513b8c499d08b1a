// The dashboard pages with what other features lend them: the chat's
// figures, the refund dialog and the savings-split explainer.
import type { ReactNode } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { HonestSplitExplainer } from '../../account/HonestSplitExplainer';
import { RefundDialog } from '../../billing/RefundDialog';
import { useChatStore } from '../../chat/stores/chatStore';
import { AnalyticsView } from '../../dashboard/AnalyticsView';
import type { ChatFigures } from '../../dashboard/chatFigures';
import { CreditBalanceView } from '../../dashboard/CreditBalanceView';
import { GreenAiView } from '../../dashboard/GreenAiView';

function useChatFigures(): ChatFigures {
  return useChatStore(
    useShallow((s) => ({
      messages: s.messages,
      conversations: s.conversations,
      memoryPoints: s.memoryPoints,
      totalTokensSaved: s.totalTokensSaved,
      setPendingSeedPrompt: s.setPendingSeedPrompt,
    })),
  );
}

export function AnalyticsRoute() {
  return <AnalyticsView chat={useChatFigures()} />;
}

export function CreditBalanceRoute({ autoTopup }: { autoTopup?: ReactNode }) {
  return (
    <CreditBalanceView
      chat={useChatFigures()}
      refund={<RefundDialog />}
      autoTopup={autoTopup}
      splitExplainer={<HonestSplitExplainer variant="compact" />}
    />
  );
}

export function GreenAiRoute() {
  return <GreenAiView chat={useChatFigures()} splitExplainer={<HonestSplitExplainer variant="full" />} />;
}
