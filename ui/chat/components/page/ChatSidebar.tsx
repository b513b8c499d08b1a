// The conversation list at the left of the chat page: a new chat, the
// conversations grouped by the day they were started, a context menu to
// rename, export or delete one, and the account's saved totals at the foot.
import { useEffect, useRef, useState } from 'react';
import type { Conversation } from '../../../data/chatRecords';
import { fetchBillingSummaries } from '../../../data/billing/dashboardSnapshot';
import { useCurrency } from '../../../shared/display/currency';
import { useI18n } from '../../../shared/i18n/i18n';
import { useChatStore } from '../../stores/chatStore';
import { groupByDay } from './conversationGroups';
import { exportConversation } from './exportConversation';
import { grouped } from './pageRules';
import { useAccountFigures } from './useAccountFigures';

const QUICK_CHAT_MARK = '⚡';
const muted = 'text-vanto-light-muted dark:text-vanto-dark-muted';
const border = 'border-vanto-light-border dark:border-vanto-dark-border';

interface Menu {
  conversation: Conversation;
  x: number;
  y: number;
}

export function ChatSidebar() {
  const { t } = useI18n();
  const conversations = useChatStore((s) => s.conversations);
  const activeId = useChatStore((s) => s.activeConversationId);
  const [menu, setMenu] = useState<Menu | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const groups = groupByDay(conversations, new Date());

  const newChat = () => {
    const now = new Date().toISOString();
    const id = crypto.randomUUID();
    const chat = useChatStore.getState();
    void chat.addConversation({ id, title: t('sidebar.newChat'), createdAt: now, updatedAt: now });
    chat.setActiveConversation(id, { skipLoad: true });
    chat.setMessages([]);
  };

  const runExport = async (conversation: Conversation) => {
    try {
      await exportConversation(conversation);
    } catch (e) {
      console.error('[ChatSidebar] export failed:', e);
      window.alert(`${t('common.errorPrefix')} ${e instanceof Error ? e.message : String(e)}`);
    }
  };

  return (
    <nav
      aria-label={t('chat.chatSidebarTitle')}
      className={`flex h-full w-56 shrink-0 flex-col border-r bg-vanto-light-surface dark:bg-vanto-dark-surface ${border}`}
    >
      {/* Stacked: the title and the button do not both fit in 14 rem in every language. */}
      <div className="px-3 pt-2 pb-1">
        <h2 className="truncate text-sm font-semibold">{t('chat.chatSidebarTitle')}</h2>
        <button
          type="button"
          className="mt-1.5 flex w-full items-center justify-center gap-1 rounded-md border border-vanto-accent/50 px-2 py-1 text-sm whitespace-nowrap text-vanto-accent hover:bg-vanto-accent/10"
          onClick={newChat}
        >
          <span aria-hidden="true">+</span>
          {t('sidebar.newChat')}
        </button>
      </div>
      <div className="custom-scrollbar min-h-0 flex-1 overflow-y-auto px-1 pb-2">
        {conversations.length === 0 && <p className={`px-2 py-1 text-xs ${muted}`}>{t('chat.noConversations')}</p>}
        {groups.map((group) => (
          <section key={group.labelKey}>
            <h3 className={`px-2 pt-2 pb-1 text-[10px] uppercase ${muted}`}>{t(group.labelKey)}</h3>
            <ul>
              {group.conversations.map((c) => (
                <li key={c.id}>
                  {renaming === c.id ? (
                    <RenameInput conversation={c} onDone={() => setRenaming(null)} />
                  ) : (
                    <ConversationRow
                      conversation={c}
                      active={c.id === activeId}
                      onMenu={(x, y) => setMenu({ conversation: c, x, y })}
                    />
                  )}
                </li>
              ))}
            </ul>
          </section>
        ))}
      </div>
      <SavedTotals />
      {menu && (
        <ContextMenu
          menu={menu}
          onClose={() => setMenu(null)}
          onRename={() => setRenaming(menu.conversation.id)}
          onExport={() => void runExport(menu.conversation)}
          onDelete={() => void useChatStore.getState().deleteConversation(menu.conversation.id)}
        />
      )}
    </nav>
  );
}

function ConversationRow({ conversation: c, active, onMenu }: { conversation: Conversation; active: boolean; onMenu: (x: number, y: number) => void }) {
  const quick = c.title.startsWith(QUICK_CHAT_MARK);
  const title = quick ? c.title.slice(QUICK_CHAT_MARK.length).trimStart() : c.title;
  return (
    <button
      type="button"
      aria-current={active ? 'true' : undefined}
      className={`flex w-full items-center gap-2 truncate rounded border-l-2 px-2 py-1 text-left text-sm ${
        active ? 'border-vanto-accent text-vanto-accent' : 'border-transparent hover:bg-vanto-accent/5'
      }`}
      onClick={() => useChatStore.getState().setActiveConversation(c.id)}
      onContextMenu={(e) => {
        e.preventDefault();
        onMenu(e.clientX, e.clientY);
      }}
    >
      <RowIcon quick={quick} />
      <span className="truncate" data-testid="conversation-title">
        {title}
      </span>
    </button>
  );
}

function RenameInput({ conversation, onDone }: { conversation: Conversation; onDone: () => void }) {
  const { t } = useI18n();
  const [text, setText] = useState(conversation.title);
  // Enter and the blur that follows it must not save twice, and Escape must not save at all.
  const finished = useRef(false);
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);

  const finish = (save: boolean) => {
    if (finished.current) return;
    finished.current = true;
    const title = text.trim();
    if (save && title !== '') void useChatStore.getState().renameConversation(conversation.id, title);
    onDone();
  };

  return (
    <input
      ref={input}
      aria-label={t('chat.rename')}
      data-testid="rename-input"
      className={`w-full rounded border bg-transparent px-2 py-1 text-sm outline-none focus:border-vanto-accent ${border}`}
      value={text}
      onChange={(e) => setText(e.target.value)}
      onKeyDown={(e) => {
        if (e.key === 'Enter') finish(true);
        else if (e.key === 'Escape') finish(false);
      }}
      onBlur={() => finish(true)}
    />
  );
}

function ContextMenu(props: { menu: Menu; onClose: () => void; onRename: () => void; onExport: () => void; onDelete: () => void }) {
  const { t } = useI18n();
  const { menu, onClose } = props;
  const box = useRef<HTMLDivElement>(null);
  const [at, setAt] = useState({ x: menu.x, y: menu.y });

  // Kept inside the window when opened near its right or bottom edge.
  useEffect(() => {
    const r = box.current?.getBoundingClientRect();
    if (!r) return;
    setAt({ x: Math.max(0, Math.min(menu.x, window.innerWidth - r.width)), y: Math.max(0, Math.min(menu.y, window.innerHeight - r.height)) });
  }, [menu.x, menu.y]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onClose();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [onClose]);

  const item = (label: string, action: () => void, danger = false) => (
    <button
      type="button"
      role="menuitem"
      className={`block w-full px-3 py-1 text-left text-sm hover:bg-vanto-accent/10 ${danger ? 'text-vanto-danger' : ''}`}
      onClick={() => {
        onClose();
        action();
      }}
    >
      {label}
    </button>
  );

  return (
    <>
      <div className="fixed inset-0 z-[90]" data-testid="context-menu-layer" onClick={onClose} onContextMenu={(e) => { e.preventDefault(); onClose(); }} />
      <div
        ref={box}
        role="menu"
        style={{ left: at.x, top: at.y }}
        className={`fixed z-[100] min-w-36 rounded-md border py-1 shadow-lg bg-vanto-light-surface dark:bg-vanto-dark-surface ${border}`}
      >
        {item(t('chat.rename'), props.onRename)}
        {item(t('chat.export'), props.onExport)}
        <hr className={`my-1 ${border}`} />
        {item(t('chat.delete'), props.onDelete, true)}
      </div>
    </>
  );
}

function SavedTotals() {
  const { t } = useI18n();
  const { formatCostPrecise } = useCurrency();
  const billing = useAccountFigures(fetchBillingSummaries, { hasData: (b) => b.total.tokensUsed > 0 || b.total.customerSavingsUsd > 0 });
  const total = billing?.total;
  return (
    <div className={`border-t px-3 py-2 text-xs ${border}`} data-testid="sidebar-totals">
      <div className={`uppercase ${muted} text-[10px]`}>{t('chat.totalSaved')}</div>
      <div className="truncate font-medium text-vanto-success">
        {total ? `+${grouped(total.tokensUsed)}` : '—'} {t('common.tokens')}
      </div>
      <div className="truncate">
        {total ? formatCostPrecise(total.customerSavingsUsd) : '—'} <span className={muted}>{t('chat.costSaved')}</span>
      </div>
    </div>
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
