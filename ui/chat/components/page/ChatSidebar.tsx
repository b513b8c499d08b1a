// The conversation list at the left of the chat page: a new chat, and the
// conversations grouped by the day they were started.
import { useI18n } from '../../../shared/i18n/i18n';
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
        <button
          type="button"
          className="flex items-center gap-1 rounded-md px-2 py-0.5 text-sm whitespace-nowrap text-vanto-accent hover:bg-vanto-accent/10"
          onClick={newChat}
        >
          <span aria-hidden="true">+</span>
          {t('sidebar.newChat')}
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
                      <RowIcon quick={quick} />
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

// Drawn, not an emoji: the desktop may have no colour-emoji font.
function RowIcon({ quick }: { quick: boolean }) {
  return (
    <svg aria-hidden="true" viewBox="0 0 24 24" width="14" height="14" fill="none" stroke="currentColor" strokeWidth="2"
      strokeLinejoin="round" className={`shrink-0 ${quick ? 'text-vanto-warning' : ''}`}>
      {quick ? <path d="M13 2 3 14h9l-1 8 10-12h-9z" /> : <path d="M21 15a2 2 0 0 1-2 2H7l-4 4V5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2z" />}
    </svg>
  );
}
