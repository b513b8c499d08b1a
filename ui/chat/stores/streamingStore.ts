import { create } from 'zustand';

// Which answer is streaming right now, so only that bubble shows the typing
// indicator (an old empty row after a reload never does).
interface StreamingState {
  messageId: string | null;
  setStreaming: (messageId: string | null) => void;
}

export const useStreamingStore = create<StreamingState>()((set) => ({
  messageId: null,
  setStreaming: (messageId) => set({ messageId }),
}));
