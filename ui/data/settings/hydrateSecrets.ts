import { decodeProviderSecret, getCredentialOrEmpty } from '../secrets/credentials';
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
