import { useEffect } from 'react';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { useCurrency } from '../../shared/display/currency';
import { fill, useI18n } from '../../shared/i18n/i18n';
import { HandIcon, XIcon } from '../icons';

export const WELCOME_BACK_MS = 4_000;

/** The name to greet: the user name, else the e-mail's local part, else none. */
export function greetingName(userName: string, userEmail: string): string {
  return userName.trim() || userEmail.split('@')[0] || '';
}

export function WelcomeBackToast() {
  const { t } = useI18n();
  const { formatCostPrecise } = useCurrency();
  const pending = useSettingsStore((s) => s.welcomeBackPending);
  const userName = useSettingsStore((s) => s.userName);
  const userEmail = useSettingsStore((s) => s.userEmail);
  const creditBalance = useSettingsStore((s) => s.creditBalance);
  const setPending = useSettingsStore((s) => s.setWelcomeBackPending);

  useEffect(() => {
    if (!pending) return;
    const timer = setTimeout(() => setPending(false), WELCOME_BACK_MS);
    return () => clearTimeout(timer);
  }, [pending, setPending]);

  if (!pending) return null;
  const name = greetingName(userName, userEmail);
  return (
    <div
      role="status"
      aria-live="polite"
      className="fixed right-4 bottom-4 z-[90] flex items-start gap-3 rounded-xl border border-vanto-light-border bg-vanto-light-bg px-4 py-3 shadow-xl dark:border-vanto-dark-border dark:bg-vanto-dark-surface"
    >
      {/* Drawn, not an emoji: a fresh system may have no emoji font. */}
      <HandIcon className="mt-0.5 h-6 w-6 text-vanto-accent" />
      <div>
        <p className="font-semibold">{name ? fill(t('welcome.backWithName'), '{name}', name) : t('welcome.back')}</p>
        <p className="font-mono text-sm text-vanto-light-muted dark:text-vanto-dark-muted">
          {fill(t('welcome.balance'), '{amount}', formatCostPrecise(creditBalance))}
        </p>
      </div>
      <button
        type="button"
        title={t('welcome.dismiss')}
        aria-label={t('welcome.dismiss')}
        onClick={() => setPending(false)}
        className="rounded p-1 text-vanto-light-muted hover:bg-vanto-light-surface dark:text-vanto-dark-muted dark:hover:bg-vanto-dark-bg"
      >
        <XIcon />
      </button>
    </div>
  );
}
