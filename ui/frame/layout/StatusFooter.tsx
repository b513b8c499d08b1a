// The window's bottom line: service status, the quick-chat shortcut and the copyright.
import { useI18n } from '../../shared/i18n/i18n';
import { useSettingsStore } from '../../data/settings/settingsStore';

export function StatusFooter() {
  const { t } = useI18n();
  const online = useSettingsStore((s) => s.isRo1Reachable);
  return (
    <footer className="hidden h-7 shrink-0 grid-cols-3 items-center border-t border-vanto-light-border px-4 text-xs text-vanto-light-muted md:grid dark:border-vanto-dark-border dark:text-vanto-dark-muted">
      <span className="flex items-center gap-2 truncate">
        <span aria-hidden="true" className={`h-2 w-2 shrink-0 rounded-full ${online ? 'animate-pulse bg-vanto-success' : 'bg-vanto-danger'}`} />
        {t(online ? 'footer.systemOnline' : 'footer.systemOffline')}
      </span>
      <span className="flex items-center justify-center gap-2 truncate">
        <kbd className="rounded border border-vanto-light-border px-1.5 font-mono text-[10px] dark:border-vanto-dark-border">{t('footer.shortcutKey')}</kbd>
        {t('footer.shortcutDesc')}
      </span>
      <span className="truncate text-right">{t('common.copyright')}</span>
    </footer>
  );
}
