// The row under the title bar that offers a newer release.
import { useI18n, fill } from '../../../shared/i18n/i18n';
import { openExternal } from '../../../data/settings/siteLinks';
import { DownloadIcon, SpinnerIcon, XIcon } from '../icons';
import { firstReleaseNoteLine } from './latestVersion';
import { useUpdater } from './useUpdater';

const rowButton = 'rounded border border-vanto-accent/50 px-2 py-0.5 text-xs font-semibold whitespace-nowrap text-vanto-accent hover:bg-vanto-accent/15';

export function UpdateBanner() {
  const { t } = useI18n();
  const { latestInfo, showBanner, downloadPhase, applyNow, skipVersion, dismissSession } = useUpdater();
  if (!showBanner || !latestInfo) return null;

  const title =
    downloadPhase === 'downloading'
      ? t('updates.downloading')
      : downloadPhase === 'ready'
        ? t('updates.readyMessage')
        : t('updates.bannerTitle');
  const note = downloadPhase !== 'ready' && latestInfo.releaseNotes ? firstReleaseNoteLine(latestInfo.releaseNotes) : '';

  return (
    <div role="status" className="flex min-w-0 items-center gap-3 border-b border-vanto-accent/30 bg-vanto-accent/10 px-4 py-1.5 text-sm">
      <DownloadIcon className="h-4 w-4 text-vanto-accent" />
      <p className="flex min-w-0 flex-1 items-baseline gap-2">
        <span className="truncate font-semibold text-vanto-accent">{fill(title, '{version}', latestInfo.version)}</span>
        {note && (
          <span className="truncate text-xs text-vanto-light-muted dark:text-vanto-dark-muted">— {note}</span>
        )}
      </p>
      {downloadPhase === 'downloading' && <SpinnerIcon className="h-4 w-4 text-vanto-accent" />}
      {downloadPhase === 'ready' && (
        <button type="button" className={rowButton} onClick={() => void applyNow()}>
          {t('updates.installNow')}
        </button>
      )}
      {downloadPhase === 'error' && (
        <button type="button" className={rowButton} onClick={() => void openExternal(latestInfo.downloadUrl)}>
          {t('updates.downloadButton')}
        </button>
      )}
      <button
        type="button"
        title={t('updates.skipVersionTooltip')}
        className="rounded px-2 py-0.5 text-xs whitespace-nowrap text-vanto-light-muted hover:bg-vanto-accent/15 dark:text-vanto-dark-muted"
        onClick={skipVersion}
      >
        {t('updates.skipVersion')}
      </button>
      <button
        type="button"
        title={t('updates.dismissTooltip')}
        aria-label={t('updates.dismissLabel')}
        className="rounded p-1 text-vanto-light-muted hover:bg-vanto-accent/15 dark:text-vanto-dark-muted"
        onClick={dismissSession}
      >
        <XIcon />
      </button>
    </div>
  );
}
