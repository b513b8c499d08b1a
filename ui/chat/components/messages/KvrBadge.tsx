import { useState } from 'react';
import type { KvrRecord } from '../../../data/chatRecords';
import { useSettingsStore } from '../../../data/settings/settingsStore';
import { useI18n } from '../../../shared/i18n/i18n';
import { KvrPanel } from './KvrPanel';
import { trustBand } from './trust';

interface Props {
  kvr: KvrRecord;
  modelUsed?: string;
  recallCount: number;
  keywords?: string[];
}

export function KvrBadge({ kvr, modelUsed, recallCount, keywords }: Props) {
  const { t } = useI18n();
  const demoMode = useSettingsStore((s) => s.demoMode);
  const [open, setOpen] = useState(demoMode);
  if (!(kvr.confidence > 0)) return null;
  const band = trustBand(kvr.confidence);
  const panel = (
    <KvrPanel kvr={kvr} modelUsed={modelUsed} recallCount={recallCount} keywords={keywords} onClose={() => setOpen(false)} />
  );
  return (
    <div className={demoMode ? 'w-full text-xs' : 'relative text-xs'}>
      <button
        type="button"
        className="rounded-full px-2 py-0.5 font-semibold"
        style={{ color: band.color, background: `${band.color}20` }}
        title={t('kvr.clickForDetails')}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        🔒 {t(band.labelKey)}
      </button>
      {open &&
        (demoMode ? (
          <div className="mt-1 w-full rounded-md border border-vanto-light-border p-2 dark:border-vanto-dark-border">{panel}</div>
        ) : (
          <div
            role="dialog"
            className="absolute bottom-full left-0 z-20 mb-1 w-80 rounded-md border border-vanto-light-border bg-vanto-light-bg p-2 shadow-lg dark:border-vanto-dark-border dark:bg-vanto-dark-bg"
          >
            {panel}
          </div>
        ))}
    </div>
  );
}
