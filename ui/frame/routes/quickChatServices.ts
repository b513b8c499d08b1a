// The chat feature's parts the quick-chat page uses, handed over here since
// features never import each other.
import { useChatStore } from '../../chat/stores/chatStore';
import { QUICK_COMMANDS, buildTvkSystemPrompt } from '../../chat/send/prompts';
import type { QuickChatServices } from '../../quickchat/services';

const chat = () => useChatStore.getState();

export const quickChatServices: QuickChatServices = {
  selectedModelId: () => chat().selectedModelId,
  addConversation: (conversation) => chat().addConversation(conversation),
  addMessage: (message) => chat().addMessage(message),
  setActiveConversation: (id) => chat().setActiveConversation(id),
  systemPrompt: buildTvkSystemPrompt,
  commands: QUICK_COMMANDS,
};
