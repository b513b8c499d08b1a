// The title bar's balance refresh: the profile's money fields into the
// settings store, then the data views reload.
import { useCallback, useState } from 'react';
import { fetchProfile } from '../../data/auth/profile';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { triggerManualRefresh, useRefreshCadence } from '../../shared/display/refreshCadence';
import { fetchExchangeRates } from '../startup/laterServices';

/** Refreshes the balance now and by the user's cadence, only while connected. */
export function useBalanceRefresh(): { refreshing: boolean; failed: boolean; refresh: () => Promise<void> } {
  const [refreshing, setRefreshing] = useState(false);
  const [failed, setFailed] = useState(false);
  const connected = useSettingsStore((s) => s.isConnectedToQuorlan);
  const cadence = useSettingsStore((s) => s.syncFrequency);

  const refresh = useCallback(async () => {
    if (!useSettingsStore.getState().isConnectedToQuorlan) return;
    setRefreshing(true);
    try {
      const profile = await fetchProfile();
      const s = useSettingsStore.getState();
      if (profile) {
        s.setCreditBalance(profile.creditBalance);
        s.setBonusAndTotalAvailable(profile.bonusRemainingUsd, profile.totalAvailableUsd);
        s.setFirstPurchaseAt(profile.firstPurchaseAt ?? null);
        if (profile.usdToNokRate !== undefined) s.setUsdToNokRate(profile.usdToNokRate);
        else fetchExchangeRates().catch(() => {});
        if (profile.email) s.setUserEmail(profile.email);
        if (profile.name) s.setUserName(profile.name);
        s.setEnterpriseDiscount(
          profile.enterpriseDiscountPct ?? null,
          profile.enterpriseDiscountReason ?? null,
          profile.enterpriseDiscountSetAt ?? null,
        );
        setFailed(false);
      } else {
        setFailed(true);
      }
      triggerManualRefresh();
    } catch (e) {
      console.warn('[TitleBar] balance refresh failed:', e);
      setFailed(true);
    } finally {
      setRefreshing(false);
    }
  }, []);

  useRefreshCadence(connected ? cadence : 'manual', () => void refresh());
  return { refreshing, failed, refresh };
}
