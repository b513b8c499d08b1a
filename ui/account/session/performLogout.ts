// Ending the session: nothing of the account stays in memory or in the
// credential store; the database keeps its rows for the next sign-in.
import { useCallback } from 'react';
import { useNavigate } from 'react-router';
import { logAuditEvent } from '../../data/audit/auditService';
import { logout } from '../../data/auth/session';
import { deleteCredential } from '../../data/secrets/credentials';
import { forgetProviderKeyCopies } from '../../data/settings/hydrateSecrets';
import { useSettingsStore } from '../../data/settings/settingsStore';

/**
 * Every step runs even when an earlier one failed; the caller then shows the
 * sign-in page. `resetUserStores` empties the features' stores of the user's records.
 */
export async function runLogoutSteps(resetUserStores: () => void): Promise<void> {
  try {
    await logAuditEvent('auth', 'auth.logout');
  } catch {
    // The audit trail never blocks a logout.
  }
  try {
    await logout();
  } catch (e) {
    console.error('[performLogout] authService.logout failed:', e);
  }
  try {
    await deleteCredential('VANTO_API_KEY');
  } catch (e) {
    console.error('[performLogout] keychain purge failed:', e);
  }
  await forgetProviderKeyCopies();
  try {
    resetUserStores();
  } catch (e) {
    console.error('[performLogout] store reset failed:', e);
  }
  useSettingsStore.setState({
    isConnectedToQuorlan: false,
    vantoApiKey: '',
    userEmail: '',
    userName: '',
    creditBalance: 0,
    enterpriseDiscountPct: null,
    enterpriseDiscountReason: null,
    enterpriseDiscountSetAt: null,
    sessionWarning: false,
    welcomeBackPending: false,
    rateLimitInfo: null,
    showLogoutConfirm: false,
    providerKeys: [],
  });
}

export function usePerformLogout(resetUserStores: () => void): () => Promise<void> {
  const navigate = useNavigate();
  return useCallback(async () => {
    await runLogoutSteps(resetUserStores);
    navigate('/onboarding', { replace: true });
  }, [navigate, resetUserStores]);
}

export function useOpenLogoutConfirm(): () => void {
  const setShowLogoutConfirm = useSettingsStore((s) => s.setShowLogoutConfirm);
  return useCallback(() => setShowLogoutConfirm(true), [setShowLogoutConfirm]);
}
