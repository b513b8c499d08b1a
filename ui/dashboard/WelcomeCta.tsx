// Invites the first message, or says what blocks it.
import { useNavigate } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import { useBillingSettings } from '../data/billing/billingSettings';
import { useSettingsStore, type ApiMode, type ProviderKeyEntry } from '../data/settings/settingsStore';
import { useI18n } from '../shared/i18n/i18n';
import type { ChatFigures } from './chatFigures';
import { muted, primaryButton } from './cards';
import { SendIcon, WarningIcon } from './icons';

export type WelcomeBlock = 'noVantoConnection' | 'zeroBalance' | 'noProviderKey' | null;

export function welcomeBlock(apiMode: ApiMode, connected: boolean, balance: number, keys: ProviderKeyEntry[]): WelcomeBlock {
  if (apiMode === 'vanto-credits') {
    if (!connected) return 'noVantoConnection';
    return balance <= 0 ? 'zeroBalance' : null;
  }
  return keys.some((k) => k.active) ? null : 'noProviderKey';
}

const BLOCKS = {
  noVantoConnection: { tone: 'text-vanto-warning', title: 'welcomeCta.noVantoTitle', body: 'welcomeCta.noVantoBody', button: 'welcomeCta.fixGoToSettings', to: '/settings?tab=api-mode' },
  noProviderKey: { tone: 'text-vanto-warning', title: 'welcomeCta.noProviderKeyTitle', body: 'welcomeCta.noProviderKeyBody', button: 'welcomeCta.fixGoToSettings', to: '/settings?tab=api-mode' },
  zeroBalance: { tone: 'text-vanto-danger', title: 'welcomeCta.zeroBalanceTitle', body: 'welcomeCta.zeroBalanceBody', button: 'welcomeCta.fixBuyCredits', to: '/credit-balance' },
} as const;

export function WelcomeCta({ chat }: { chat: ChatFigures }) {
  const { t } = useI18n();
  const navigate = useNavigate();
  const billing = useBillingSettings();
  const s = useSettingsStore(
    useShallow((st) => ({ apiMode: st.apiMode, connected: st.isConnectedToQuorlan, balance: st.creditBalance, keys: st.providerKeys })),
  );
  if (chat.messages.some((m) => m.role === 'user')) return null;

  const block = welcomeBlock(s.apiMode, s.connected, s.balance, s.keys);
  if (block) {
    const b = BLOCKS[block];
    return (
      <div className="flex h-full flex-col items-center justify-center gap-2 text-center">
        <WarningIcon className={`h-7 w-7 ${b.tone}`} />
        <p className={`font-semibold ${b.tone}`}>{t(b.title)}</p>
        <p className={`max-w-md text-sm ${muted}`}>{t(b.body)}</p>
        <button type="button" className={primaryButton} onClick={() => navigate(b.to)}>
          {t(b.button)}
        </button>
      </div>
    );
  }

  const critical = billing.lowBalanceCriticalUsd;
  const lowHeadsUp = s.apiMode === 'vanto-credits' && critical !== null && s.balance > 0 && s.balance < critical;
  const send = () => {
    chat.setPendingSeedPrompt({ text: t('scalingProof.welcomePrompt'), autoSend: true });
    navigate('/chat');
  };
  return (
    <div className="flex h-full flex-col items-center justify-center gap-2 text-center">
      <p className={`text-sm ${muted}`}>{t('scalingProof.waitingForData')}</p>
      <button type="button" className={`${primaryButton} flex items-center gap-2`} onClick={send}>
        <SendIcon className="h-4 w-4" />
        {t('scalingProof.sendWelcomeCta')}
      </button>
      <p className={`max-w-md text-xs ${muted}`}>{t('scalingProof.sendWelcomeHint')}</p>
      {lowHeadsUp && <p className="text-xs text-vanto-warning">{t('welcomeCta.lowBalanceHeadsUp')}</p>}
    </div>
  );
}
