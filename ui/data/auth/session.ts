// Signing out: no renewal, no tokens.
import { stopSilentRenewTimer } from './silentRenew';
import { clearTokens } from './tokens';

export async function logout(): Promise<void> {
  stopSilentRenewTimer();
  await clearTokens();
}
