// The account site's US-dollar rates, into the settings store where the
// display-currency formatter finds them.
import { sendHttpRequest } from '../../bridge/host';
import { useSettingsStore } from '../settings/settingsStore';
import { siteOrigin } from '../settings/siteLinks';

export async function fetchExchangeRates(): Promise<void> {
  try {
    const reply = await sendHttpRequest({
      url: `${siteOrigin()}/api/exchange-rates`,
      method: 'GET',
      headers: { Accept: 'application/json' },
      body: null,
    });
    if (reply.status !== 200) return;
    const body = JSON.parse(reply.body) as { rates?: unknown } | null;
    const rows: unknown[] = Array.isArray(body?.rates) ? body.rates : [];
    const rates: Record<string, number> = {};
    for (const row of rows) {
      if (typeof row !== 'object' || row === null) continue;
      const { from, to, rate } = row as Record<string, unknown>;
      if (from === 'USD' && typeof to === 'string' && typeof rate === 'number' && rate > 0) rates[to.toUpperCase()] = rate;
    }
    if (Object.keys(rates).length === 0) return;
    const store = useSettingsStore.getState();
    store.setUsdRates(rates);
    if (rates.NOK !== undefined) store.setUsdToNokRate(rates.NOK);
  } catch {
    // Silent: the stored rates stay.
  }
}
