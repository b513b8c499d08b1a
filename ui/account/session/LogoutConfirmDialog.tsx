import { useEffect, useState } from 'react';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { useI18n } from '../../shared/i18n/i18n';
import { LogOutIcon, XIcon } from '../icons';
import { usePerformLogout } from './performLogout';

export function LogoutConfirmDialog({ resetUserStores }: { resetUserStores: () => void }) {
  const { t } = useI18n();
  const open = useSettingsStore((s) => s.showLogoutConfirm);
  const setOpen = useSettingsStore((s) => s.setShowLogoutConfirm);
  const performLogout = usePerformLogout(resetUserStores);
  const [leaving, setLeaving] = useState(false);

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setOpen(false);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open, setOpen]);

  if (!open) return null;
  const close = () => setOpen(false);
  const confirm = async () => {
    setLeaving(true);
    try {
      await performLogout();
    } finally {
      setLeaving(false);
    }
  };

  return (
    <div
      className="fixed inset-0 z-[100] flex items-center justify-center bg-black/60 p-4 backdrop-blur-sm"
      onClick={(e) => {
        if (e.target === e.currentTarget) close();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="logout-confirm-title"
        className="relative w-full max-w-md rounded-xl border border-vanto-light-border bg-vanto-light-bg p-6 shadow-2xl dark:border-vanto-dark-border dark:bg-vanto-dark-surface"
      >
        <button
          type="button"
          aria-label={t('common.close')}
          onClick={close}
          className="absolute top-3 right-3 rounded p-1 text-vanto-light-muted hover:bg-vanto-light-surface dark:text-vanto-dark-muted dark:hover:bg-vanto-dark-bg"
        >
          <XIcon />
        </button>
        <div className="flex h-12 w-12 items-center justify-center rounded-full bg-vanto-danger/15 text-vanto-danger">
          <LogOutIcon className="h-6 w-6" />
        </div>
        <h2 id="logout-confirm-title" className="mt-4 text-lg font-semibold">
          {t('logoutConfirm.title')}
        </h2>
        <p className="mt-2 text-sm text-vanto-light-muted dark:text-vanto-dark-muted">{t('logoutConfirm.body')}</p>
        <div className="mt-6 flex justify-end gap-2">
          <button
            type="button"
            onClick={close}
            className="rounded-lg border border-vanto-light-border px-4 py-2 text-sm dark:border-vanto-dark-border"
          >
            {t('logoutConfirm.cancel')}
          </button>
          <button
            type="button"
            disabled={leaving}
            onClick={() => void confirm()}
            className="rounded-lg bg-vanto-danger px-4 py-2 text-sm font-semibold text-vanto-light-bg hover:opacity-90 disabled:opacity-60"
          >
            {t('logoutConfirm.confirm')}
          </button>
        </div>
      </div>
    </div>
  );
}
