// The model in use and the picker that changes it.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useCurrency } from '../../../shared/display/currency';
import { fill, useI18n } from '../../../shared/i18n/i18n';
import { useSettingsStore } from '../../../data/settings/settingsStore';
import { touchModel } from '../../../models/api/modelPreferences';
import type { DisplayableModel } from '../../../models/lib/modelEntries';
import { useChatStore } from '../../stores/chatStore';
import { useModelStore } from '../../../models/stores/modelStore';
import { TierChip } from '../messages/TierChip';
import { pickerSections, modelInUse } from './modelSections';

const border = 'border-vanto-light-border dark:border-vanto-dark-border';
const surface = 'bg-vanto-light-surface dark:bg-vanto-dark-surface';
const muted = 'text-vanto-light-muted dark:text-vanto-dark-muted';

const DISABLED_TEXT: Record<string, { chip: string; tooltip: string }> = {
  'no-provider-key': { chip: 'chat.modelChipNoKey', tooltip: 'chat.modelDisabledNoKey' },
  'low-balance': { chip: 'chat.modelChipLowBalance', tooltip: 'chat.modelDisabledLowBalance' },
  deprecated: { chip: 'chat.modelChipDeprecated', tooltip: 'chat.modelDisabledDeprecated' },
  'not-allowed-for-customer-type': { chip: 'chat.modelChipNotAllowed', tooltip: 'chat.modelDisabledNotAllowedForCustomerType' },
};

/** The displayable models, recomputed when the models or what decides their usability change. */
function useDisplayableModels(): DisplayableModel[] {
  const { models, preferences, getDisplayableModels } = useModelStore(
    useShallow((s) => ({ models: s.models, preferences: s.preferences, getDisplayableModels: s.getDisplayableModels })),
  );
  const access = useSettingsStore(useShallow((s) => [s.apiMode, s.providerKeys, s.creditBalance]));
  // The access fields are spread into the dependencies: they decide usability.
  return useMemo(() => getDisplayableModels(), [models, preferences, getDisplayableModels, ...access]);
}

export function ModelSelector() {
  const { t } = useI18n();
  const { formatCostPrecise } = useCurrency();
  const models = useDisplayableModels();
  const preferences = useModelStore((s) => s.preferences);
  const selectedModelId = useChatStore((s) => s.selectedModelId);
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const close = (e: MouseEvent) => {
      if (!box.current?.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', close);
    return () => document.removeEventListener('mousedown', close);
  }, [open]);

  const inUse = modelInUse(models, selectedModelId);
  const sections = pickerSections(models, preferences, Date.now());

  const choose = (m: DisplayableModel) => {
    useChatStore.getState().setSelectedModelId(m.id);
    setOpen(false);
    void touchModel(m.id);
  };

  const tooltipOf = (m: DisplayableModel) => {
    const text = DISABLED_TEXT[m.disabledReason!];
    if (!text) return undefined;
    return fill(fill(t(text.tooltip), '{provider}', m.missingProvider || m.provider), '{filteredBy}', m.filteredBy || '—');
  };

  return (
    <div className="relative" ref={box}>
      <button
        type="button"
        className={`flex items-center gap-2 rounded-md border px-2 py-1 text-sm ${border} ${surface} disabled:opacity-60`}
        disabled={models.length === 0}
        aria-haspopup="listbox"
        aria-expanded={open}
        data-testid="model-selector"
        onClick={() => setOpen((o) => !o)}
      >
        {models.length === 0 ? (
          t('chat.modelLoading')
        ) : inUse ? (
          <>
            <span className="font-medium">{inUse.name}</span>
            <span className={`text-xs ${muted}`}>{inUse.provider}</span>
          </>
        ) : (
          t('chat.modelNoneSelected')
        )}
        <span aria-hidden="true">▾</span>
      </button>
      {open && (
        <div className={`absolute top-full left-0 z-30 mt-1 max-h-96 w-[26rem] overflow-y-auto rounded-md border p-1 shadow ${border} ${surface}`}>
          <div className={`px-2 py-1 text-xs font-semibold ${muted}`}>{t('chat.modelSelect')}</div>
          {models.length === 0 && <div className="px-2 py-1 text-sm">{t('settings.addApiKey')}</div>}
          {sections.map((section) => (
            <div key={section.key} role="listbox" aria-label={section.titleKey ? t(section.titleKey) : t('chat.modelSelect')}>
              {section.titleKey && <div className={`px-2 pt-2 text-[10px] uppercase ${muted}`}>{t(section.titleKey)}</div>}
              {section.models.map((m) => {
                const disabled = !!m.disabledReason;
                const selected = m.id === inUse?.id;
                return (
                  <button
                    key={m.id}
                    type="button"
                    role="option"
                    aria-selected={selected}
                    aria-disabled={disabled}
                    disabled={disabled}
                    title={disabled ? tooltipOf(m) : undefined}
                    className={`flex w-full items-center gap-2 rounded px-2 py-1 text-left text-sm hover:bg-vanto-accent/10 disabled:cursor-not-allowed disabled:opacity-50 ${
                      selected ? 'text-vanto-accent' : ''
                    }`}
                    onClick={() => choose(m)}
                  >
                    <span className="min-w-0 flex-1 truncate">
                      <span className="font-medium">{m.name}</span> <span className={`text-xs ${muted}`}>{m.provider}</span>
                    </span>
                    {!disabled && m.tier && <TierChip tier={m.tier} />}
                    {disabled && DISABLED_TEXT[m.disabledReason!] && (
                      <span className="rounded-full border border-vanto-warning/40 px-1.5 text-[10px] text-vanto-warning">
                        {t(DISABLED_TEXT[m.disabledReason!]!.chip)}
                      </span>
                    )}
                    <span className={`text-xs ${muted}`}>{formatCostPrecise(m.inputPricePer1k)}/1K</span>
                  </button>
                );
              })}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
