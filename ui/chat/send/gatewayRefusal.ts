// The gateway's refusals (402, 429, 401) and the totals its headers carry,
// read the same way for the streamed and the non-streamed answer.
import { refreshTokens } from '../../data/auth/tokens';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { fill, t } from '../../shared/i18n/i18n';
import { parseRetryAfter, type GatewayHeaderInfo } from '../lib/gatewayHeaders';
import { useChatStore } from '../stores/chatStore';
import { namesInvalidProductKey, recoverVantoKey, type KeyRecoveryResult } from './keyRecovery';

export interface Refusal {
  /** The answer's text. */
  text: string;
  /** A balance refusal: the turn saved nothing and recalled nothing. */
  noSavings?: boolean;
  /** A rejected product key: the recovery to run once the text is shown. */
  recoverKey?: () => Promise<KeyRecoveryResult>;
}

export interface RefusedAnswer {
  status: number;
  /** The error body, or the relay's whole error text. */
  body: string;
  /** What the wait after a rate limit is read from: the header map or the relay's error text. */
  retryAfterFrom: Parameters<typeof parseRetryAfter>[0];
}

/**
 * The text and the side effects of a refused request; null for a status that
 * is not a refusal of the gateway's own. `active`: the conversation is still
 * shown, so the dialogs and banners it opens belong to what the user sees.
 */
export function gatewayRefusal(answer: RefusedAnswer, active: boolean, renewFailedLog: string): Refusal | null {
  const settings = useSettingsStore.getState();
  switch (answer.status) {
    case 402:
      if (active) settings.setShowBuyCreditsModal(true, 'lowBalance');
      return { text: t('chat.insufficientBalance'), noSavings: true };
    case 429: {
      const seconds = parseRetryAfter(answer.retryAfterFrom);
      if (active) settings.setRateLimitInfo({ retryAfterSec: seconds });
      return { text: fill(t('rateLimit.body'), '{seconds}', String(seconds)) };
    }
    case 401:
      if (namesInvalidProductKey(answer.body)) return { text: t('chat.refreshingVantoKey'), recoverKey: recoverVantoKey };
      refreshTokens().catch((e) => {
        console.warn(renewFailedLog, e);
        useSettingsStore.getState().setSessionWarning(true);
      });
      return { text: t('chat.sessionExpired') };
    default:
      return null;
  }
}

/** Adds the turn's savings, memory point and balance to the running totals. */
export function recordGatewayTotals(info: GatewayHeaderInfo, convId: string, withRatio: boolean): void {
  const chat = useChatStore.getState();
  if (info.tokensSaved > 0) chat.addTokensSaved(info.tokensSaved);
  if (info.memoryUsage > 0) {
    const ratio = withRatio && info.compressionRatio > 0 ? { compressionRatio: info.compressionRatio } : {};
    const addPoint = () => {
      const turn = useChatStore.getState().messages.filter((m) => m.convId === convId).length;
      useChatStore.getState().addMemoryPoint({ turn, memory: info.memoryUsage, ...ratio });
    };
    // The turn is counted over the whole conversation, never over its newest rows alone.
    if (chat.olderHistory === null) addPoint();
    else void chat.completeHistory().then(addPoint);
  }
  if (info.balanceAfter !== null) useSettingsStore.getState().setCreditBalance(info.balanceAfter);
}
