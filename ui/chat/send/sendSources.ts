// What the send reads from features that come later (the knowledge base's
// pinned documents, the billing settings). Until they are wired in, there is
// no pinned content and the billing settings cannot be read.
import { moduleState } from '../../shared/state/moduleState';

export interface SendSources {
  getPinnedContent(): Promise<string>;
  /** The customer type of the billing settings; a rejection leaves the payment header out. */
  getCustomerType(): Promise<string | null>;
}

const NONE: SendSources = {
  getPinnedContent: async () => '',
  getCustomerType: async () => {
    throw new Error('billing settings are not available');
  },
};

const state = moduleState('sendSources', () => ({ sources: NONE }));

export function setSendSources(next: Partial<SendSources>): void {
  state.setState((s) => ({ sources: { ...s.sources, ...next } }));
}

export function sendSources(): SendSources {
  return state.getState().sources;
}
