import { useEffect, useState } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useSettingsStore, type ProviderKeyEntry } from '../../data/settings/settingsStore';
import { getCachedAllowedModels } from '../../models/api/allowedModels';
import { getCategories, type CatalogCategory } from '../../models/api/catalog';
import type { ModelPreference } from '../../models/api/modelPreferences';
import type { ModelEntry } from '../../models/lib/modelEntries';
import { useModelStore } from '../../models/stores/modelStore';
import { useCurrency } from '../../shared/display/currency';
import { useI18n } from '../../shared/i18n/i18n';
import { EyeIcon, EyeOffIcon, StarIcon } from '../icons';
import { Card, displayLocale, inputClass, mutedClass } from '../ui';

export interface ModelFilter {
  allowedIds: string[] | null;
  apiMode: string;
  providerKeys: Pick<ProviderKeyEntry, 'provider' | 'active'>[];
  category: string | null;
  search: string;
  hideHidden: boolean;
  preferences: ModelPreference[];
}

/** The models the tab lists, filtered in the tab's fixed order. */
export function filterModels(models: ModelEntry[], f: ModelFilter): ModelEntry[] {
  let list = models.filter((m) => m.available);
  if (f.allowedIds && f.allowedIds.length > 0) {
    const allowed = new Set(f.allowedIds);
    list = list.filter((m) => allowed.has(m.id));
  }
  if (f.apiMode === 'own-key') {
    list = list.filter((m) => f.providerKeys.some((k) => k.active && k.provider === m.providerKey));
  }
  if (f.category) list = list.filter((m) => m.categories?.includes(f.category as string));
  const q = f.search.trim().toLowerCase();
  if (q) list = list.filter((m) => [m.name, m.provider, m.id].some((s) => s.toLowerCase().includes(q)));
  if (f.hideHidden) list = list.filter((m) => !f.preferences.find((p) => p.modelId === m.id)?.isHidden);
  return list;
}

export function ModelPreferencesSettings() {
  const { t, language } = useI18n();
  const { formatCostPrecise } = useCurrency();
  const { models, preferences, setPreference } = useModelStore(
    useShallow((s) => ({ models: s.models, preferences: s.preferences, setPreference: s.setPreference })),
  );
  const { apiMode, providerKeys } = useSettingsStore(useShallow((s) => ({ apiMode: s.apiMode, providerKeys: s.providerKeys })));
  const [categories, setCategories] = useState<CatalogCategory[]>([]);
  const [category, setCategory] = useState<string | null>(null);
  const [search, setSearch] = useState('');
  const [hideHidden, setHideHidden] = useState(false);

  useEffect(() => {
    let live = true;
    getCategories().then(
      (c) => live && setCategories(c),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  const list = filterModels(models, {
    allowedIds: getCachedAllowedModels()?.allowedModelIds ?? null,
    apiMode,
    providerKeys,
    category,
    search,
    hideHidden,
    preferences,
  });
  const chip = (code: string | null, label: string) => (
    <button
      key={code ?? '*'}
      type="button"
      aria-pressed={category === code}
      onClick={() => setCategory(code === null || category === code ? null : code)}
      className={`rounded-full border px-3 py-0.5 text-xs ${
        category === code ? 'border-vanto-accent bg-vanto-accent/15 text-vanto-accent' : 'border-vanto-light-border dark:border-vanto-dark-border'
      }`}
    >
      {label}
    </button>
  );

  return (
    <Card title={t('settings.modelPreferencesTitle')}>
      <p className={`mb-3 text-sm ${mutedClass}`}>{t('settings.modelPreferencesIntro')}</p>
      <div className="mb-3 flex flex-wrap items-center gap-3">
        <input
          type="search"
          className={`${inputClass} max-w-xs`}
          placeholder={t('settings.modelSearchPlaceholder')}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
        <label className="flex items-center gap-2 text-sm">
          <input type="checkbox" className="accent-vanto-accent" checked={hideHidden} onChange={(e) => setHideHidden(e.target.checked)} />
          {t('settings.modelHideHiddenToggle')}
        </label>
      </div>
      <div className="mb-3 flex flex-wrap gap-1.5">
        {chip(null, t('settings.modelCategoryAll'))}
        {categories.map((c) => chip(c.code, language === 'nb' ? c.display_name_nb : c.display_name_en))}
      </div>
      {list.length === 0 ? (
        <p className={`py-4 text-sm ${mutedClass}`}>{t('settings.modelEmpty')}</p>
      ) : (
        <ul className="divide-y divide-vanto-light-border dark:divide-vanto-dark-border" data-testid="model-list">
          {list.map((m) => {
            const pref = preferences.find((p) => p.modelId === m.id);
            const favourite = pref?.isFavorite ?? false;
            const hidden = pref?.isHidden ?? false;
            return (
              <li key={m.id} className={`flex items-center gap-3 py-2 text-sm ${hidden ? 'opacity-50' : ''}`}>
                <div className="min-w-0 flex-1">
                  <div className="flex flex-wrap items-center gap-2">
                    <span className="font-medium">{m.name}</span>
                    <span className={mutedClass}>{m.provider}</span>
                    {m.tier && <span className="rounded bg-vanto-accent/15 px-1.5 text-xs text-vanto-accent">{m.tier}</span>}
                  </div>
                  <div className={`font-mono text-xs ${mutedClass}`}>
                    {formatCostPrecise(m.inputPricePer1k)}/1K {t('settings.modelInputShort')} · {formatCostPrecise(m.outputPricePer1k)}/1K{' '}
                    {t('settings.modelOutputShort')}
                    {m.contextWindow ? ` · ${m.contextWindow.toLocaleString(displayLocale())} ctx` : ''}
                  </div>
                </div>
                <button
                  type="button"
                  title={t(favourite ? 'settings.modelUnfavorite' : 'settings.modelFavorite')}
                  aria-label={t(favourite ? 'settings.modelUnfavorite' : 'settings.modelFavorite')}
                  aria-pressed={favourite}
                  className={favourite ? 'text-vanto-warning' : mutedClass}
                  onClick={() => setPreference(m.id, { isFavorite: !favourite })}
                >
                  <StarIcon />
                </button>
                <button
                  type="button"
                  title={t(hidden ? 'settings.modelUnhide' : 'settings.modelHide')}
                  aria-label={t(hidden ? 'settings.modelUnhide' : 'settings.modelHide')}
                  aria-pressed={hidden}
                  className={mutedClass}
                  onClick={() => setPreference(m.id, { isHidden: !hidden })}
                >
                  {hidden ? <EyeOffIcon /> : <EyeIcon />}
                </button>
              </li>
            );
          })}
        </ul>
      )}
      <p className={`mt-3 text-xs ${mutedClass}`}>{t('settings.modelChangesSync')}</p>
    </Card>
  );
}
