// The administrators' conversation-mirror report: what the account site
// answers next to the figures the dashboard draws from it (Norwegian, for support).
import { fetchProfile } from '../../data/auth/profile';
import { getDashboardSnapshot } from '../../data/billing/dashboardSnapshot';
import { getBillingHistory } from '../../data/billing/usageHistory';

const isoDate = (d: Date) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
const json = (v: unknown) => JSON.stringify(v, null, 2);

export async function buildMirrorReport(now = new Date()): Promise<string> {
  try {
    const from = isoDate(new Date(now.getFullYear(), now.getMonth(), 1));
    const to = isoDate(now);
    const [profile, history, snapshot] = await Promise.all([
      fetchProfile(),
      getBillingHistory(from, to, 500, 'day'),
      getDashboardSnapshot(),
    ]);
    const month = snapshot.billing.month;
    const env = snapshot.environment;
    const base = month.customerChargeUsd + month.grossSavingsUsd;
    const lines = [
      '=== SPEILING-DEBUG ===',
      `Genereret: ${now.toISOString()}`,
      `Periode:   ${from} → ${to}`,
      '',
      '--- /api/me (fetchProfile) ---',
      profile ? json(profile) : '(null)',
      '',
      '--- /api/usage/history (måned, period=day) ---',
      ...(history
        ? ['summary:', json(history.summary), `entries.length: ${history.entries.length}`, `periods.length: ${history.periods ? history.periods.length : '(missing)'}`]
        : ['(null — endepunkt unåelig)']),
      '',
      '--- DashboardSnapshot TVK bruker ---',
      `plan:        ${snapshot.plan ? JSON.stringify(snapshot.plan) : '(null — RO1 mangler endpoint)'}`,
      `employees:   ${snapshot.employees ? `${snapshot.employees.length} rader` : '(null — RO1 mangler endpoint)'}`,
      `apiKeyCount: ${snapshot.apiKeyCount ?? '(null)'}`,
      'billing.month:',
      json(snapshot.billing.month),
      'billing.today:',
      json(snapshot.billing.today),
      'environment (klima):',
      json(env),
      '',
      '--- TVK-side tall slik dashboardet rendrer (samme felter som EnvCard og SavingsCard) ---',
      `Besparelse-prosent (RO1 total_savings_pct): ${history?.summary.totalSavingsPct ?? 0}`,
      `Besparelse-prosent (TVK klient-side, kontroll): ${base > 0 ? Math.round((month.grossSavingsUsd / base) * 100) : 0}%`,
      `Besparelse-prosent (rendret i hovedkort): ${month.savingsPct}%`,
      `Tokens denne måned:         ${month.tokensUsed}`,
      `Spart denne måned (USD):    ${month.customerSavingsUsd.toFixed(6)}`,
      `Charge denne måned (USD):   ${month.customerChargeUsd.toFixed(6)}`,
      `Energi (kWh):               ${env.energyKwh}`,
      `CO2 (kg):                   ${env.co2Kg}`,
      `Vann (L):                   ${env.waterLiters}`,
      `GPU-timer:                  ${env.gpuHours}`,
      `Datacenter (m²):            ${env.datacenterAreaM2}`,
    ];
    return lines.join('\n');
  } catch (e) {
    return `Feil: ${e instanceof Error ? e.message : String(e)}`;
  }
}
