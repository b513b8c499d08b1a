// Notices a new catalogue version on the maker's service and makes the model
// store reload its allowed models and models.
import { sendHttpRequest } from '../../bridge/host';
import { siteOrigin } from '../../data/settings/siteLinks';
import { useModelStore } from '../stores/modelStore';
import { invalidateAllowedModels, invalidateAllowedModelsRich } from './allowedModels';

export const CATALOG_POLL_INTERVAL_MS = 30_000;

let timer: ReturnType<typeof setInterval> | null = null;
let knownVersion: string | null = null;
let polling = false;
let focusHandlerInstalled = false;

export async function pollCatalogVersion(): Promise<void> {
  if (polling) return;
  polling = true;
  try {
    const answer = await sendHttpRequest({
      url: `${siteOrigin()}/api/catalog/v1/version`,
      method: 'GET',
      headers: { Accept: 'application/json' },
    });
    if (answer.status !== 200) return;
    const version = (JSON.parse(answer.body) as { version?: unknown } | null)?.version;
    if (!version) return;
    const text = String(version);
    if (knownVersion === null) {
      knownVersion = text;
      return;
    }
    if (text === knownVersion) return;
    knownVersion = text;
    invalidateAllowedModels();
    invalidateAllowedModelsRich();
    try {
      await useModelStore.getState().loadAllowedModels();
      await useModelStore.getState().loadModels();
    } catch (e) {
      console.warn('[catalogVersionPoller] reload failed:', e);
    }
  } catch {
    // A failed poll ends silently; the next one tries again.
  } finally {
    polling = false;
  }
}

export function startCatalogVersionPolling(): void {
  if (timer !== null) return;
  void pollCatalogVersion();
  timer = setInterval(() => {
    if (!document.hidden) void pollCatalogVersion();
  }, CATALOG_POLL_INTERVAL_MS);
  if (!focusHandlerInstalled) {
    focusHandlerInstalled = true;
    window.addEventListener('focus', () => void pollCatalogVersion());
  }
}

export function stopCatalogVersionPolling(): void {
  if (timer !== null) clearInterval(timer);
  timer = null;
  knownVersion = null;
}
