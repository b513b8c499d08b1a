// Which model the selector shows and how its pop-over groups the models. Pure.
import type { ModelPreference } from '../../../models/api/modelPreferences';
import type { DisplayableModel } from '../../../models/lib/modelEntries';

const RECENT_MS = 604_800_000;
const RECENT_LIMIT = 5;

/** The selected model when it is usable, else the first usable one; the selection itself is not changed. */
export function modelInUse(models: readonly DisplayableModel[], selectedId: string): DisplayableModel | undefined {
  return models.find((m) => m.id === selectedId && !m.disabledReason) ?? models.find((m) => !m.disabledReason);
}

export interface PickerSection {
  key: 'favorites' | 'recent' | 'all';
  /** Absent for "all" when it is the only section. */
  titleKey?: string;
  models: DisplayableModel[];
}

export function pickerSections(models: readonly DisplayableModel[], preferences: readonly ModelPreference[], now: number): PickerSection[] {
  const pref = new Map(preferences.map((p) => [p.modelId, p]));
  const favorites = models.filter((m) => pref.get(m.id)?.isFavorite);
  const recent = models
    .filter((m) => {
      const p = pref.get(m.id);
      if (!p || p.isFavorite || !p.lastUsedUtc) return false;
      const used = Date.parse(p.lastUsedUtc);
      return Number.isFinite(used) && now - used < RECENT_MS;
    })
    .slice(0, RECENT_LIMIT);
  const taken = new Set([...favorites, ...recent].map((m) => m.id));
  const rest = models.filter((m) => !taken.has(m.id));
  const sections: PickerSection[] = [];
  if (favorites.length > 0) sections.push({ key: 'favorites', titleKey: 'chat.sectionFavorites', models: favorites });
  if (recent.length > 0) sections.push({ key: 'recent', titleKey: 'chat.sectionRecent', models: recent });
  if (rest.length > 0) sections.push({ key: 'all', ...(sections.length > 0 ? { titleKey: 'chat.sectionAll' } : {}), models: rest });
  return sections;
}
