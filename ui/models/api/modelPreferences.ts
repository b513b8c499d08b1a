// The user's per-model preferences on the maker's service. Nothing here
// rejects: failures are logged and give the empty answer.
import { sendHttpRequest } from '../../bridge/host';
import { getAccessToken } from '../../data/auth/accessToken';
import { authorizedRequest } from '../../data/settings/authorizedRequest';
import { siteOrigin } from '../../data/settings/siteLinks';

export interface ModelPreference {
  modelId: string;
  isHidden: boolean;
  isFavorite: boolean;
  sortOrder: number | null;
  lastUsedUtc: string | null;
}

const APP = 'tvk';
const PATH = '/api/me/model-preferences';

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

export function normaliseModelPreference(value: unknown): ModelPreference | null {
  if (!isRecord(value)) return null;
  const id = value.model_id !== undefined ? value.model_id : value.modelId;
  if (typeof id !== 'string' || id === '') return null;
  const pick = <T>(snake: unknown, camel: unknown, type: string): T | null =>
    typeof snake === type ? (snake as T) : typeof camel === type ? (camel as T) : null;
  return {
    modelId: id,
    isHidden: value.is_hidden === true || value.isHidden === true,
    isFavorite: value.is_favorite === true || value.isFavorite === true,
    sortOrder: pick<number>(value.sort_order, value.sortOrder, 'number'),
    lastUsedUtc: pick<string>(value.last_used_utc, value.lastUsedUtc, 'string'),
  };
}

export async function fetchModelPreferences(): Promise<ModelPreference[]> {
  let answer;
  try {
    answer = await authorizedRequest(`${PATH}?app=${APP}`, 'GET');
  } catch (e) {
    console.warn('[modelPreferences] load network error:', e);
    return [];
  }
  if (!answer || answer.status === 404) return [];
  if (answer.status !== 200) {
    console.warn(`[modelPreferences] load returned ${answer.status}`);
    return [];
  }
  try {
    const reply: unknown = JSON.parse(answer.body);
    const list = isRecord(reply) && Array.isArray(reply.preferences) ? reply.preferences : [];
    return list.map(normaliseModelPreference).filter((p): p is ModelPreference => p !== null);
  } catch {
    return [];
  }
}

/** The wire form; `last_used_utc` is the service's to keep and is never sent. */
function toWire(p: ModelPreference): Record<string, unknown> {
  const wire: Record<string, unknown> = { model_id: p.modelId };
  if (typeof p.isHidden === 'boolean') wire.is_hidden = p.isHidden;
  if (typeof p.isFavorite === 'boolean') wire.is_favorite = p.isFavorite;
  if (typeof p.sortOrder === 'number') wire.sort_order = p.sortOrder;
  return wire;
}

export async function saveModelPreferences(preferences: ModelPreference[]): Promise<void> {
  try {
    const body = { app: APP, preferences: preferences.filter((p) => p.modelId).map(toWire) };
    const answer = await authorizedRequest(PATH, 'PUT', body);
    if (!answer) return;
    if (answer.status === 404) console.warn('[modelPreferences] PUT 404 — RO1 endpoint not deployed yet');
    else if (answer.status >= 400) console.warn(`[modelPreferences] PUT returned ${answer.status}`);
  } catch (e) {
    console.warn('[modelPreferences] PUT failed:', e);
  }
}

export async function touchModel(modelId: string): Promise<void> {
  try {
    const token = await getAccessToken();
    if (!token) return;
    const answer = await sendHttpRequest({
      url: `${siteOrigin()}${PATH}/touch`,
      method: 'POST',
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ app: APP, model_id: modelId }),
    });
    if (answer.status !== 404 && answer.status >= 400) console.warn(`[modelPreferences] touch returned ${answer.status}`);
  } catch {
    // A failed touch is of no consequence.
  }
}
