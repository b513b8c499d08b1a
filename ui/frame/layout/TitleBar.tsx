// The window's own 36 px title bar: mark, back, drag region, balance, quick
// settings and the window buttons.
import { useLocation, useNavigate } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import { useCurrency, resolveDisplayCurrency } from '../../shared/display/currency';
import { useI18n } from '../../shared/i18n/i18n';
import { PRODUCT } from '../../bridge/product';
import { DRAG_REGION_ATTRIBUTE } from '../../shared/theme/dragRegion';
import { useSettingsStore, type Currency } from '../../data/settings/settingsStore';
import { useOpenLogoutConfirm } from '../../account/session/performLogout';
import { useBalanceRefresh } from './balanceRefresh';
import { balanceTone, toneBalance, useBillingSettings, type BalanceTone } from '../../data/billing/billingSettings';
import {
  ArrowLeftIcon,
  HelpIcon,
  LogOutIcon,
  MinusIcon,
  MoonIcon,
  RefreshIcon,
  SquareIcon,
  SunIcon,
  WalletIcon,
  XIcon,
} from './icons';
import { usePageHelpStore } from '../../help/pageHelpStore';
import { onDragRegionMouseDown, windowOperation } from './windowOperation';

export const TITLE_BAR_CURRENCIES = ['nok', 'usd', 'sek', 'dkk', 'eur'] as const;

const TONE_TEXT: Record<BalanceTone, string> = {
  danger: 'text-vanto-danger',
  warning: 'text-vanto-warning',
  success: 'text-vanto-success',
};

const muted = 'text-vanto-light-muted dark:text-vanto-dark-muted';
const barButton = `flex h-9 w-8 shrink-0 items-center justify-center ${muted} hover:bg-vanto-light-surface hover:text-vanto-accent dark:hover:bg-vanto-dark-surface`;
const windowButton = `flex h-9 w-10 shrink-0 items-center justify-center ${muted} hover:bg-vanto-light-surface dark:hover:bg-vanto-dark-surface`;

function goBack(navigate: ReturnType<typeof useNavigate>): void {
  if (window.history.length > 1) void navigate(-1);
  else void navigate('/chat');
}

function BalancePill() {
  const { t } = useI18n();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const { formatCostPrecise } = useCurrency();
  const { creditBalance, totalAvailableUsd, connected } = useSettingsStore(
    useShallow((s) => ({ creditBalance: s.creditBalance, totalAvailableUsd: s.totalAvailableUsd, connected: s.isConnectedToQuorlan })),
  );
  const { lowBalanceCriticalUsd, lowBalanceWarnUsd } = useBillingSettings();
  const { refreshing, failed, refresh } = useBalanceRefresh();
  const tone = TONE_TEXT[balanceTone(toneBalance({ creditBalance, totalAvailableUsd }), lowBalanceCriticalUsd, lowBalanceWarnUsd)];

  const open = () => {
    if (pathname === '/credit-balance') goBack(navigate);
    else void navigate('/credit-balance');
  };

  return (
    <div className="flex shrink-0 items-center overflow-hidden rounded-md border border-vanto-light-border text-xs dark:border-vanto-dark-border">
      <button
        type="button"
        title={t('titleBar.balanceTooltip')}
        onClick={open}
        className="flex items-center gap-1.5 px-2 py-1 whitespace-nowrap hover:bg-vanto-accent/10"
      >
        <WalletIcon className={`h-3.5 w-3.5 ${tone}`} />
        <span className={muted}>{t('titleBar.balanceLabel')}:</span>
        <span data-testid="balance-amount" className={`font-semibold tabular-nums ${tone}`}>
          {formatCostPrecise(creditBalance)}
        </span>
        {failed && (
          <span title={t('titleBar.balanceRefreshFailed')} aria-label={t('titleBar.balanceRefreshFailed')} className="font-bold text-vanto-warning">
            !
          </span>
        )}
      </button>
      <button
        type="button"
        title={t('titleBar.balanceRefresh')}
        aria-label={t('titleBar.balanceRefresh')}
        disabled={refreshing || !connected}
        onClick={(e) => {
          e.stopPropagation();
          void refresh();
        }}
        className={`flex h-full items-center border-l border-vanto-light-border px-1.5 py-1 hover:bg-vanto-accent/10 hover:text-vanto-accent disabled:opacity-50 dark:border-vanto-dark-border ${muted}`}
      >
        <RefreshIcon className={`h-3.5 w-3.5 ${refreshing ? 'animate-spin' : ''}`} />
      </button>
    </div>
  );
}

export function TitleBar() {
  const { t } = useI18n();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const s = useSettingsStore(
    useShallow((st) => ({
      theme: st.theme,
      language: st.language,
      currency: st.currency,
      toggleTheme: st.toggleTheme,
      setLanguage: st.setLanguage,
      setCurrency: st.setCurrency,
    })),
  );
  const toggleHelp = usePageHelpStore((st) => st.toggleHelp);
  const openLogoutConfirm = useOpenLogoutConfirm();
  const dragRegion = { [DRAG_REGION_ATTRIBUTE]: '', onMouseDown: onDragRegionMouseDown };
  const themeLabel = t(s.theme === 'dark' ? 'settings.lightMode' : 'settings.darkMode');
  const languageLabel = t(s.language === 'en' ? 'settings.languageNb' : 'settings.languageEn');

  return (
    <header className="flex h-9 shrink-0 items-center border-b border-vanto-light-border bg-vanto-light-bg select-none dark:border-vanto-dark-border dark:bg-vanto-dark-bg">
      <div className="flex shrink-0 items-center gap-2 pl-3" {...dragRegion}>
        <span aria-hidden="true" className="flex h-5 w-5 items-center justify-center rounded bg-vanto-accent text-[11px] font-bold text-vanto-dark-bg">
          {PRODUCT.productName.charAt(0)}
        </span>
        <span className="text-[13px] font-semibold whitespace-nowrap">{PRODUCT.productName}</span>
      </div>
      {pathname !== '/chat' && (
        <button type="button" title={t('common.back')} aria-label={t('common.back')} className={`${barButton} ml-1`} onClick={() => goBack(navigate)}>
          <ArrowLeftIcon />
        </button>
      )}
      <div data-testid="title-drag-region" className="h-full min-w-4 flex-1" {...dragRegion} />
      <BalancePill />
      <div className="hidden h-full min-w-0 shrink items-center px-3 lg:flex" {...dragRegion}>
        <span className={`truncate text-[10px] ${muted}`}>{t('common.copyright')}</span>
      </div>
      <div className="flex shrink-0 items-center">
        <button type="button" title={t('pageHelp.buttonTooltip')} aria-label={t('pageHelp.buttonTooltip')} className={barButton} onClick={toggleHelp}>
          <HelpIcon />
        </button>
        <button type="button" title={t('nav.logout')} aria-label={t('nav.logout')} className={barButton} onClick={openLogoutConfirm}>
          <LogOutIcon />
        </button>
        <button type="button" title={themeLabel} aria-label={themeLabel} className={barButton} onClick={s.toggleTheme}>
          {s.theme === 'dark' ? <SunIcon /> : <MoonIcon />}
        </button>
        <button
          type="button"
          title={languageLabel}
          aria-label={languageLabel}
          className={`${barButton} text-[11px] font-semibold`}
          onClick={() => s.setLanguage(s.language === 'en' ? 'nb' : 'en')}
        >
          {s.language === 'en' ? 'EN' : 'NO'}
        </button>
        <select
          title={t('settings.currency')}
          aria-label={t('settings.currency')}
          value={resolveDisplayCurrency(s.currency, s.language)}
          onChange={(e) => s.setCurrency(e.target.value as Currency)}
          className={`mx-1 h-6 cursor-pointer appearance-none rounded border border-vanto-light-border bg-vanto-light-bg px-1.5 text-[11px] font-semibold hover:text-vanto-accent dark:border-vanto-dark-border dark:bg-vanto-dark-bg ${muted}`}
        >
          {TITLE_BAR_CURRENCIES.map((c) => (
            <option key={c} value={c}>
              {c.toUpperCase()}
            </option>
          ))}
        </select>
        <button type="button" title={t('titleBar.minimize')} aria-label={t('titleBar.minimize')} className={windowButton} onClick={() => void windowOperation('minimize')}>
          <MinusIcon />
        </button>
        <button type="button" title={t('titleBar.maximize')} aria-label={t('titleBar.maximize')} className={windowButton} onClick={() => void windowOperation('toggleMaximize')}>
          <SquareIcon className="h-3.5 w-3.5" />
        </button>
        <button
          type="button"
          title={t('titleBar.closeWindow')}
          aria-label={t('titleBar.closeWindow')}
          className={`${windowButton} hover:!bg-vanto-danger hover:!text-vanto-light-bg`}
          onClick={() => void windowOperation('close')}
        >
          <XIcon />
        </button>
      </div>
    </header>
  );
}
