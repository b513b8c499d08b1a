// The conversation list at the left of the chat page: a new chat, and the
// conversations grouped by the day they were started.
import { useI18n } from '../../../frame/i18n/i18n';
import { useChatStore } from '../../stores/chatStore';
import { groupByDay } from './conversationGroups';

const QUICK_CHAT_MARK = '⚡';

export function ChatSidebar() {
  const { t } = useI18n();
  const conversations = useChatStore((s) => s.conversations);
  const activeId = useChatStore((s) => s.activeConversationId);
  const groups = groupByDay(conversations, new Date());

  const newChat = () => {
    const now = new Date().toISOString();
    const id = crypto.randomUUID();
    const chat = useChatStore.getState();
    void chat.addConversation({ id, title: t('sidebar.newChat'), createdAt: now, updatedAt: now });
    chat.setActiveConversation(id, { skipLoad: true });
  };

  return (
    <nav
      aria-label={t('chat.chatSidebarTitle')}
      className="flex h-full w-56 shrink-0 flex-col border-r border-vanto-light-border bg-vanto-light-surface dark:border-vanto-dark-border dark:bg-vanto-dark-surface"
    >
      <div className="flex items-center justify-between px-3 py-2">
        <h2 className="text-sm font-semibold">{t('chat.chatSidebarTitle')}</h2>
        <button type="button" className="rounded-md px-2 py-0.5 text-sm text-vanto-accent hover:bg-vanto-accent/10" onClick={newChat}>
          + {t('sidebar.newChat')}
        </button>
      </div>
      <div className="custom-scrollbar min-h-0 flex-1 overflow-y-auto px-1 pb-2">
        {conversations.length === 0 && (
          <p className="px-2 py-1 text-xs text-vanto-light-muted dark:text-vanto-dark-muted">{t('chat.noConversations')}</p>
        )}
        {groups.map((group) => (
          <section key={group.labelKey}>
            <h3 className="px-2 pt-2 pb-1 text-[10px] uppercase text-vanto-light-muted dark:text-vanto-dark-muted">{t(group.labelKey)}</h3>
            <ul>
              {group.conversations.map((c) => {
                const active = c.id === activeId;
                const quick = c.title.startsWith(QUICK_CHAT_MARK);
                const title = quick ? c.title.slice(QUICK_CHAT_MARK.length).trimStart() : c.title;
                return (
                  <li key={c.id}>
                    <button
                      type="button"
                      aria-current={active ? 'true' : undefined}
                      className={`flex w-full items-center gap-2 truncate rounded border-l-2 px-2 py-1 text-left text-sm ${
                        active ? 'border-vanto-accent text-vanto-accent' : 'border-transparent hover:bg-vanto-accent/5'
                      }`}
                      onClick={() => useChatStore.getState().setActiveConversation(c.id)}
                    >
                      <span aria-hidden="true" className={quick ? 'text-vanto-warning' : undefined}>
                        {quick ? '⚡' : '💬'}
                      </span>
                      <span className="truncate" data-testid="conversation-title">
                        {title}
                      </span>
                    </button>
                  </li>
                );
              })}
            </ul>
          </section>
        ))}
      </div>
    </nav>
  );
}
