// What the account's sign-in and logout do to the other features' stores.
import { useChatStore } from '../../chat/stores/chatStore';
import { useKnowledgeStore } from '../../knowledge/stores/knowledgeStore';
import { useLabRunStore } from '../../lab/labRunStore';
import { loadDocuments, loadFromDb } from '../startup/laterServices';

/** After a sign-in: the signed-in user's conversations and documents. */
export const reloadUserStores = (): Promise<unknown> => Promise.all([loadFromDb(), loadDocuments()]);

/** At logout: nothing of the account stays in memory. */
export const resetUserStores = (): void => {
  useChatStore.getState().resetForLogout();
  useKnowledgeStore.getState().resetForLogout();
  useLabRunStore.getState().resetForLogout();
};
