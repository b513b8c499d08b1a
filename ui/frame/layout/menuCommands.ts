// What the menu bar's commands and the bound keys do.
import { useEffect } from 'react';
import { useNavigate, type NavigateFunction } from 'react-router';
import { t, fill } from '../../shared/i18n/i18n';
import { PRODUCT } from '../../bridge/product';
import { openQuorlanUserLink, QUORLAN_PATHS } from '../../data/settings/siteLinks';
import { copySelection, cutSelection, pasteClipboard, selectAll } from './clipboard';
import { exportActiveConversation, startNewConversation } from './conversationActions';
import { BOUND_ROUTES, type MenuCommand } from './menuTable';
import { windowOperation } from './windowOperation';

export const MAKER_WEBSITE = `https://${PRODUCT.wwwHost}`;

export function aboutText(): string {
  let text = t('menu.aboutTpl');
  text = fill(text, '{product}', PRODUCT.productName);
  text = fill(text, '{version}', `v${PRODUCT.version}`);
  text = fill(text, '{tagline}', t('menu.aboutTagline'));
  return fill(text, '{website}', MAKER_WEBSITE);
}

export function runMenuCommand(command: MenuCommand, navigate: NavigateFunction): void {
  switch (command) {
    case 'newChat':
      startNewConversation();
      void navigate('/chat');
      return;
    case 'export':
      void exportActiveConversation();
      return;
    case 'exit':
      void windowOperation('close');
      return;
    case 'undo':
    case 'redo':
      document.execCommand(command);
      return;
    case 'cut':
      void cutSelection();
      return;
    case 'copy':
      void copySelection();
      return;
    case 'paste':
      void pasteClipboard();
      return;
    case 'selectAll':
      selectAll();
      return;
    case 'agentDashboard':
      void openQuorlanUserLink(QUORLAN_PATHS.agentDashboard);
      return;
    case 'about':
      window.alert(aboutText());
  }
}

function isTyping(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target.isContentEditable;
}

/** Ctrl+N and Ctrl+1…6, with neither Alt nor Shift, never while typing. */
export function useBoundKeys(): void {
  const navigate = useNavigate();
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || e.altKey || e.shiftKey || isTyping(e.target)) return;
      const key = e.key.toLowerCase();
      const route = Object.prototype.hasOwnProperty.call(BOUND_ROUTES, key) ? BOUND_ROUTES[key] : undefined;
      if (key === 'n') runMenuCommand('newChat', navigate);
      else if (route) void navigate(route);
      else return;
      e.preventDefault();
      e.stopPropagation();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [navigate]);
}
