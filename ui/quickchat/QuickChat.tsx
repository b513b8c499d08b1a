// The page of the small always-on-top quick-chat window: one prompt at a
// time, answered without streaming, each kept as a conversation of its own.
import { useEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import { useNavigate } from 'react-router';
import { currentWindowOperation } from '../bridge/host';
import { PRODUCT } from '../bridge/product';
import { fetchVantoKey } from '../data/auth/profile';
import { hydrateSecretsFromKeychain } from '../data/settings/hydrateSecrets';
import { useSettingsStore } from '../data/settings/settingsStore';
import { useI18n } from '../shared/i18n/i18n';
import { DRAG_REGION_ATTRIBUTE } from '../shared/theme/dragRegion';
import { CommandsMenu } from './CommandsMenu';
import type { QuickChatServices } from './services';
import { sendQuickPrompt } from './sendQuickPrompt';
import { closeQuickChat, openInMain } from './windowActions';

const border = 'border-vanto-light-border dark:border-vanto-dark-border';
const surface = 'bg-vanto-light-surface dark:bg-vanto-dark-surface';
const muted = 'text-vanto-light-muted dark:text-vanto-dark-muted';
const headerButton = `flex h-7 w-7 items-center justify-center rounded ${muted} hover:bg-vanto-accent/10 hover:text-vanto-accent`;

/** Other windows' changes of the persisted settings reach this one. */
function useSettingsFromOtherWindows(): void {
  useEffect(() => {
    const onStorage = (e: StorageEvent) => {
      if (e.key === null || e.key.startsWith('tvk-settings')) void useSettingsStore.persist.rehydrate();
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, []);
}

function useProductKey(): void {
  useEffect(() => {
    hydrateSecretsFromKeychain()
      .then(() => fetchVantoKey())
      .then((key) => {
        if (key) useSettingsStore.getState().setVantoApiKey(key);
      })
      .catch(() => {});
  }, []);
}

export function QuickChat({ services }: { services: QuickChatServices }) {
  const { t } = useI18n();
  const navigate = useNavigate();
  const [input, setInput] = useState('');
  const [response, setResponse] = useState('');
  const [busy, setBusy] = useState(false);
  const lastConvId = useRef<string | null>(null);
  const sending = useRef(false);
  const inputRef = useRef<HTMLInputElement>(null);
  const goToChat = () => navigate('/chat');
  const close = () => void closeQuickChat(goToChat);

  useSettingsFromOtherWindows();
  useProductKey();

  useEffect(() => {
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key === 'Escape') close();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  });

  // Focus returns to the input after a send, when it is enabled again, and
  // whenever Alt+L shows the window again.
  useEffect(() => {
    if (!busy) inputRef.current?.focus();
  }, [busy]);
  useEffect(() => {
    const onFocus = () => inputRef.current?.focus();
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, []);

  const send = async () => {
    const prompt = input.trim();
    if (!prompt || sending.current) return;
    sending.current = true;
    setBusy(true);
    setResponse('');
    let convId: string | null = null;
    try {
      const answer = await sendQuickPrompt(prompt, services, t);
      convId = answer.convId;
      setResponse(answer.response);
      setInput('');
    } catch (e) {
      // Only the stores can throw here; the page goes on.
      console.error('[QuickChat] send failed:', e);
    } finally {
      sending.current = false;
      setBusy(false);
    }
    if (convId) {
      lastConvId.current = convId;
      services.setActiveConversation(convId);
    }
  };

  const onInputKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      void send();
    }
  };

  const onHeaderMouseDown = (e: MouseEvent<HTMLElement>) => {
    if (e.button !== 0 || (e.target instanceof Element && e.target.closest('button'))) return;
    currentWindowOperation('start_dragging').catch((err) => console.error('[QuickChat] drag failed:', err));
  };

  const pickCommand = (prefix: string) => {
    setInput((text) => prefix + text);
    inputRef.current?.focus();
  };

  return (
    <div className={`flex h-screen flex-col overflow-hidden border ${border} bg-vanto-light-bg text-vanto-light-text dark:bg-vanto-dark-bg dark:text-vanto-dark-text`}>
      <header
        className={`flex h-10 shrink-0 cursor-move items-center gap-2 border-b px-3 ${border} ${surface}`}
        {...{ [DRAG_REGION_ATTRIBUTE]: '' }}
        onMouseDown={onHeaderMouseDown}
      >
        <span aria-hidden="true" className="flex h-5 w-5 items-center justify-center rounded bg-vanto-accent text-xs font-bold text-white">
          {PRODUCT.productName.charAt(0)}
        </span>
        <h1 className="text-sm font-semibold">{t('quickchat.title')}</h1>
        <kbd className={`rounded border px-1 text-[10px] ${border} ${muted}`}>Esc</kbd>
        <div className="flex-1" />
        <button type="button" className={headerButton} aria-label={t('quickchat.openMain')} title={t('quickchat.openMain')} onClick={() => void openInMain(lastConvId.current, goToChat)}>
          <svg viewBox="0 0 24 24" className="h-4 w-4" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
            <path d="M15 3h6v6M10 14 21 3M18 13v6a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h6" />
          </svg>
        </button>
        <button type="button" className={headerButton} aria-label={t('quickchat.close')} title={t('quickchat.close')} onClick={close}>
          <svg viewBox="0 0 24 24" className="h-4 w-4" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" aria-hidden="true">
            <path d="M18 6 6 18M6 6l12 12" />
          </svg>
        </button>
      </header>
      {response ? (
        <div role="log" className="min-h-0 flex-1 overflow-y-auto whitespace-pre-wrap break-words px-3 py-2 text-sm">
          {response}
        </div>
      ) : (
        <div className="flex-1" />
      )}
      <div className={`flex shrink-0 items-center gap-2 border-t p-2 ${border}`}>
        <CommandsMenu commands={services.commands} onPick={pickCommand} />
        <input
          ref={inputRef}
          type="text"
          autoFocus
          value={input}
          aria-label={t('chat.placeholder')}
          placeholder={t('chat.placeholder')}
          disabled={busy}
          className={`h-8 min-w-0 flex-1 rounded-md border px-2 text-sm outline-none focus:border-vanto-accent ${border} ${surface}`}
          onChange={(e) => setInput(e.target.value)}
          onKeyDown={onInputKey}
        />
        <button
          type="button"
          aria-label={t('chat.send')}
          title={t('chat.send')}
          disabled={busy || input.trim() === ''}
          className="flex h-8 w-8 items-center justify-center rounded-md bg-vanto-accent text-white hover:bg-vanto-accent2 disabled:opacity-50"
          onClick={() => void send()}
        >
          {busy ? (
            <span role="progressbar" className="h-4 w-4 animate-spin rounded-full border-2 border-white border-t-transparent" />
          ) : (
            <svg viewBox="0 0 24 24" className="h-4 w-4" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
              <path d="m22 2-7 20-4-9-9-4ZM22 2 11 13" />
            </svg>
          )}
        </button>
      </div>
    </div>
  );
}
