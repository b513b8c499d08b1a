// The model in use and the picker that changes it, with the catalogue
// refreshed on window focus (at most once a minute) or on request.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { useNavigate } from 'react-router';
import { useShallow } from 'zustand/react/shallow';
import { useCurrency } from '../../../shared/display/currency';
import { fill, useI18n } from '../../../shared/i18n/i18n';
import { useSettingsStore } from '../../../data/settings/settingsStore';
import { refresh } from '../../../models/api/catalog';
import { touchModel } from '../../../models/api/modelPreferences';
import { moduleState } from '../../../shared/state/moduleState';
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

export const FOCUS_REFRESH_MS = 60_000;

// Window-wide, so a remount does not refresh again within the minute.
const catalogRefresh = moduleState('chat.catalogRefresh', () => ({ lastMs: 0, busy: false }));

/** Fetches the catalogue anew and reloads the models; failures leave the list as it was. */
export async function refreshCatalog(): Promise<void> {
  if (catalogRefresh.getState().busy) return;
  catalogRefresh.setState({ lastMs: Date.now(), busy: true });
  try {
    await refresh();
    await useModelStore.getState().loadModels();
  } catch {
    // The list shown stays usable.
  } finally {
    catalogRefresh.setState({ busy: false });
  }
}

function refreshOnFocus(): void {
  if (Date.now() - catalogRefresh.getState().lastMs < FOCUS_REFRESH_MS) return;
  void refreshCatalog();
}

const useRefreshBusy = () => useSyncExternalStore(catalogRefresh.subscribe, () => catalogRefresh.getState().busy);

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
  const busy = useRefreshBusy();
  const navigate = useNavigate();

  useEffect(() => {
    window.addEventListener('focus', refreshOnFocus);
    return () => window.removeEventListener('focus', refreshOnFocus);
  }, []);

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
  const allDisabledFor = (reason: string) => models.length > 0 && models.every((m) => m.disabledReason === reason);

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
        <div className={`absolute top-full left-0 z-30 mt-1 max-h-[min(24rem,65vh)] w-[min(26rem,80vw)] overflow-y-auto rounded-md border p-1 shadow ${border} ${surface}`}>
          <div className="flex items-center justify-between px-2 py-1">
            <span className={`text-xs font-semibold ${muted}`}>{t('chat.modelSelect')}</span>
            <button
              type="button"
              title={t('chat.refreshCatalog')}
              aria-label={t('chat.refreshCatalog')}
              disabled={busy}
              className={`rounded p-1 hover:bg-vanto-accent/10 disabled:opacity-60 ${muted}`}
              onClick={() => void refreshCatalog()}
            >
              <svg aria-hidden="true" viewBox="0 0 24 24" width="14" height="14" fill="none" stroke="currentColor" strokeWidth="2"
                strokeLinecap="round" className={busy ? 'animate-spin' : ''}>
                <path d="M21 12a9 9 0 1 1-3-6.7L21 8M21 3v5h-5" />
              </svg>
            </button>
          </div>
          {models.length === 0 && <div className="px-2 py-1 text-sm">{t('settings.addApiKey')}</div>}
          {allDisabledFor('low-balance') && (
            <Block
              testId="model-low-balance"
              title={t('chat.modelLowBalanceTitle')}
              body={t('chat.modelLowBalanceBody')}
              action={t('chat.modelLowBalanceBuy')}
              onAction={() => {
                setOpen(false);
                useSettingsStore.getState().setShowBuyCreditsModal(true, 'userInitiated');
              }}
            />
          )}
          {allDisabledFor('no-provider-key') && (
            <Block
              testId="model-no-key"
              title={t('chat.modelNoKeyTitle')}
              body={t('chat.modelNoKeyBody')}
              action={t('chat.modelNoKeyOpen')}
              onAction={() => {
                setOpen(false);
                navigate('/settings?tab=api-mode');
              }}
            />
          )}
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

function Block(props: { testId: string; title: string; body: string; action: string; onAction: () => void }) {
  return (
    <div data-testid={props.testId} className="m-1 rounded-md border border-vanto-warning/40 bg-vanto-warning/10 p-2 text-sm">
      <div className="font-semibold text-vanto-warning">{props.title}</div>
      <p className="mt-0.5 text-xs">{props.body}</p>
      <button
        type="button"
        className="mt-2 rounded-md bg-vanto-accent px-2 py-1 text-xs font-medium text-white hover:bg-vanto-accent2"
        onClick={props.onAction}
      >
        {props.action}
      </button>
    </div>
  );
}
