// New conversation and conversation export, shared by the menu and the bound keys.
import { saveDialog, writeTextFile } from '../../bridge/host';
import { t } from '../../shared/i18n/i18n';
import { useChatStore } from '../../chat/stores/chatStore';
import { exportFileName } from '../../chat/components/page/exportConversation';

export { exportFileName };

/** Starts an empty conversation and makes it the active one; the caller then shows /chat. */
export function startNewConversation(): void {
  const id = crypto.randomUUID();
  const now = new Date().toISOString();
  const chat = useChatStore.getState();
  void chat.addConversation({ id, title: t('sidebar.newChat'), createdAt: now, updatedAt: now });
  chat.setActiveConversation(id, { skipLoad: true });
  chat.setMessages([]);
}

export async function exportActiveConversation(): Promise<void> {
  try {
    const { conversations, activeConversationId, messages } = useChatStore.getState();
    const conversation = conversations.find((c) => c.id === activeConversationId);
    if (!conversation) {
      window.alert(t('chat.noConversation'));
      return;
    }
    const text = JSON.stringify(
      {
        conversation,
        messages: messages.filter((m) => m.convId === conversation.id),
        exportedAt: new Date().toISOString(),
      },
      null,
      2,
    );
    const path = await saveDialog({ defaultPath: exportFileName(conversation.title), filters: [{ name: 'JSON', extensions: ['json'] }] });
    if (path === null) return;
    await writeTextFile(path, text);
  } catch (e) {
    console.error('[MenuBar] export failed:', e);
    window.alert(`${t('common.errorPrefix')} ${e instanceof Error ? e.message : String(e)}`);
  }
}
