// The quick-chat page's window moves: hide itself, or hand over to main.
import {
  connect,
  currentWindowLabel,
  currentWindowOperation,
  emitQuickChatOpenInMain,
  labelledWindowOperation,
} from '../bridge/host';

/** Hides the quick-chat window; anywhere else, or when hiding fails, goes to the chat page. */
export async function closeQuickChat(goToChat: () => void): Promise<void> {
  try {
    await connect();
    if (currentWindowLabel() === 'quickchat') {
      await currentWindowOperation('hide');
      return;
    }
  } catch (e) {
    console.error('[QuickChat] hide failed:', e);
  }
  goToChat();
}

/** Brings main forward, tells it which conversation to open, then closes this page. */
export async function openInMain(convId: string | null, goToChat: () => void): Promise<void> {
  try {
    await labelledWindowOperation('main', 'show');
    await labelledWindowOperation('main', 'unminimize');
    await labelledWindowOperation('main', 'set_focus');
  } catch (e) {
    console.error('[QuickChat] open main failed:', e);
  }
  try {
    await emitQuickChatOpenInMain(convId);
  } catch (e) {
    console.error('[QuickChat] emit event failed:', e);
  }
  await closeQuickChat(goToChat);
}
