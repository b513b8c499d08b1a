// Which provider an API key belongs to, from the catalogue's key patterns.
import { getProviders } from './catalog';
import { moduleState } from '../../shared/state/moduleState';

const CACHE_LIMIT = 50;
const state = moduleState('providerDetection', () => ({ detected: new Map<string, string | null>() }));

export async function matchProviderByKey(key: string): Promise<string | null> {
  if (!key) return null;
  const providers = await getProviders();
  for (const p of providers) {
    if (!p.api_key_regex) continue;
    let pattern: RegExp;
    try {
      pattern = new RegExp(p.api_key_regex);
    } catch {
      continue;
    }
    if (pattern.test(key)) return p.id;
  }
  for (const p of providers) {
    if (p.api_key_prefix && key.startsWith(p.api_key_prefix)) return p.id;
  }
  return null;
}

export async function detectProvider(key: string): Promise<string | null> {
  if (!key) return null;
  const { detected } = state.getState();
  if (detected.has(key)) {
    const cached = detected.get(key) ?? null;
    detected.delete(key);
    detected.set(key, cached);
    return cached;
  }
  const provider = await matchProviderByKey(key);
  if (provider === null) {
    console.warn('[api] detectProvider: unknown key prefix, no match in catalog. Set provider manually in Settings → Providers.');
  }
  if (detected.size >= CACHE_LIMIT) detected.delete(detected.keys().next().value as string);
  detected.set(key, provider);
  return provider;
}
