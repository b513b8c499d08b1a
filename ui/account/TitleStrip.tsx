// The 36 px strip over the account pages: drag region, theme, language and
// (on the sign-in page) the window buttons, since these pages have no frame.
import { currentWindowOperation, type WindowOperation } from '../bridge/host';
import { useI18n } from '../shared/i18n/i18n';
import { DRAG_REGION_ATTRIBUTE } from '../shared/theme/dragRegion';
import { useSettingsStore, type Language } from '../data/settings/settingsStore';
import { MinusIcon, MoonIcon, SquareIcon, SunIcon, XIcon } from './icons';

export function safeWindowOp(operation: 'minimize' | 'toggleMaximize' | 'close'): void {
  const op: WindowOperation = operation === 'toggleMaximize' ? 'toggle_maximize' : operation;
  currentWindowOperation(op).catch((e) => console.error('[onboarding] safeWindowOp failed:', operation, e));
}

const LANGUAGES: [Language, string][] = [
  ['en', 'EN'],
  ['nb', 'NO'],
];

const stripButton =
  'flex h-9 w-11 items-center justify-center text-vanto-light-muted hover:bg-vanto-light-surface dark:text-vanto-dark-muted dark:hover:bg-vanto-dark-surface';

export function TitleStrip({ windowButtons }: { windowButtons: boolean }) {
  const { t } = useI18n();
  const theme = useSettingsStore((s) => s.theme);
  const language = useSettingsStore((s) => s.language);
  const toggleTheme = useSettingsStore((s) => s.toggleTheme);
  const setLanguage = useSettingsStore((s) => s.setLanguage);
  const themeLabel = t(theme === 'dark' ? 'settings.lightMode' : 'settings.darkMode');
  const dragRegion = { [DRAG_REGION_ATTRIBUTE]: '' };

  return (
    <div className="flex h-9 shrink-0 items-center">
      <div
        className="h-full flex-1"
        {...dragRegion}
        onMouseDown={(e) => {
          if (e.button === 0) currentWindowOperation('start_dragging').catch(() => {});
        }}
      />
      <button type="button" className={stripButton} title={themeLabel} aria-label={themeLabel} onClick={toggleTheme}>
        {theme === 'dark' ? <SunIcon /> : <MoonIcon />}
      </button>
      <div className="mx-2 flex overflow-hidden rounded border border-vanto-light-border text-xs dark:border-vanto-dark-border">
        {LANGUAGES.map(([code, label]) => (
          <button
            key={code}
            type="button"
            aria-pressed={language === code}
            onClick={() => setLanguage(code)}
            className={`px-2 py-0.5 font-semibold ${
              language === code ? 'bg-vanto-accent text-vanto-dark-bg' : 'text-vanto-light-muted dark:text-vanto-dark-muted'
            }`}
          >
            {label}
          </button>
        ))}
      </div>
      {windowButtons && (
        <>
          <button type="button" className={stripButton} aria-label={t('titleBar.minimize')} onClick={() => safeWindowOp('minimize')}>
            <MinusIcon />
          </button>
          <button type="button" className={stripButton} aria-label={t('titleBar.maximize')} onClick={() => safeWindowOp('toggleMaximize')}>
            <SquareIcon className="h-3.5 w-3.5" />
          </button>
          <button
            type="button"
            className={`${stripButton} hover:!bg-vanto-danger hover:!text-vanto-light-bg`}
            aria-label={t('titleBar.closeWindow')}
            onClick={() => safeWindowOp('close')}
          >
            <XIcon />
          </button>
        </>
      )}
    </div>
  );
}
