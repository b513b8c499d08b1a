import { decodeProviderSecret, deleteCredential, getCredentialOrEmpty } from '../secrets/credentials';
import { dropQueuedProviderKeyCalls } from './providerKeySync';
import { useSettingsStore, type ProviderKeyEntry } from './settingsStore';

/** Fills the product key and the provider keys from the credential store; never fails outward. */
export async function hydrateSecretsFromKeychain(): Promise<void> {
  try {
    const [vantoApiKey, anthropic, openai] = await Promise.all([
      getCredentialOrEmpty('VANTO_API_KEY'),
      getCredentialOrEmpty('PROVIDER_API_KEY_ANTHROPIC'),
      getCredentialOrEmpty('PROVIDER_API_KEY_OPENAI'),
    ]);
    const providerKeys: ProviderKeyEntry[] = [];
    for (const [provider, text] of [
      ['anthropic', anthropic],
      ['openai', openai],
    ] as const) {
      const { key, active } = decodeProviderSecret(text);
      if (key) providerKeys.push({ provider, key, active, keyPrefix: `${key.slice(0, 8)}…` });
    }
    useSettingsStore.setState({ vantoApiKey, providerKeys });
  } catch (e) {
    console.error('[settingsStore] Failed to hydrate secrets from keychain:', e);
  }
}

/**
 * Removes this device's copies of the own provider keys. A key left here
 * would be read at the next sign-in and sent to whichever account that is.
 */
export async function forgetProviderKeyCopies(): Promise<void> {
  dropQueuedProviderKeyCalls();
  useSettingsStore.setState({ providerKeys: [] });
  for (const name of ['PROVIDER_API_KEY_ANTHROPIC', 'PROVIDER_API_KEY_OPENAI']) {
    try {
      await deleteCredential(name);
    } catch (e) {
      console.error(`[settingsStore] Failed to delete ${name}:`, e);
    }
  }
}
