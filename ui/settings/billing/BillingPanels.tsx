// The informational panels of the billing tab.
import { useAccountStatus, type BonusGrant } from '../../data/billing/accountStatus';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { useCurrency } from '../../shared/display/currency';
import { useI18n } from '../../shared/i18n/i18n';
import { Card, mutedClass } from '../ui';

/** One open grant per bonus type: not fully consumed and something left. */
export function openBonusGrants(grants: BonusGrant[]): BonusGrant[] {
  const seen = new Set<string>();
  return grants.filter((g) => {
    if (g.fullyConsumed || !(g.remainingUsd > 0) || seen.has(g.bonusType)) return false;
    seen.add(g.bonusType);
    return true;
  });
}

export function BonusGrantsPanel() {
  const { t } = useI18n();
  const { formatCostPrecise } = useCurrency();
  const status = useAccountStatus();
  const grants = openBonusGrants(status?.bonusGrants ?? []);
  if (grants.length === 0) return null;
  return (
    <div className="space-y-2" data-testid="bonus-grants">
      {grants.map((g) => {
        const kind = g.bonusType === 'credit' ? 'credit' : 'api';
        return (
          <Card key={g.bonusType} title={t(`billing.bonus.${kind}Title`)}>
            <p className={`text-sm ${mutedClass}`}>{t(`billing.bonus.${kind}Body`)}</p>
            <p className="mt-2 text-sm">
              {t('billing.bonus.remainingLabel')}: <span className="font-mono text-vanto-success">{formatCostPrecise(g.remainingUsd)}</span>{' '}
              <span className={mutedClass}>
                {t('billing.bonus.consumedOf')} <span className="font-mono">{formatCostPrecise(g.grantedUsd)}</span>
              </span>
            </p>
          </Card>
        );
      })}
    </div>
  );
}

/** The shares as whole percentages; 60/40 until the terms are loaded. */
export function savingsSplit(customer: number | undefined, maker: number | undefined, loaded: boolean): [number, number] {
  if (!loaded || customer === undefined || maker === undefined) return [60, 40];
  const pct = (v: number) => Math.round(v <= 1 ? v * 100 : v);
  return [pct(customer), pct(maker)];
}

export function SavingsSplitPanel({ customer, maker }: { customer: number; maker: number }) {
  const { t } = useI18n();
  return (
    <Card title={t('billing.savingsSplit')}>
      <div className="flex h-3 overflow-hidden rounded-full" aria-hidden="true">
        <div className="bg-vanto-success" style={{ width: `${customer}%` }} />
        <div className="bg-vanto-accent" style={{ width: `${maker}%` }} />
      </div>
      <div className="mt-2 flex justify-between text-sm">
        <span>
          <span className="mr-1 inline-block h-2 w-2 rounded-full bg-vanto-success" />
          {t('billing.yourShare')}: <strong>{customer} %</strong>
        </span>
        <span>
          <span className="mr-1 inline-block h-2 w-2 rounded-full bg-vanto-accent" />
          {t('billing.quorlanShare')}: <strong>{maker} %</strong>
        </span>
      </div>
      <p className={`mt-2 text-sm ${mutedClass}`}>{t('billing.splitDesc')}</p>
    </Card>
  );
}

// A fixed worked example; it does not follow the account's own split.
const EXAMPLE = { guidance: 1.0, provider: 0.2, gross: 0.8, cost: 0.52, yours: 0.48, maker: 0.32 };

export function SavingsFormulaPanel() {
  const { t } = useI18n();
  const { formatCostPrecise: f } = useCurrency();
  const rows: [string, string, boolean?][] = [
    ['billing.formula.guidancePriceLabel', f(EXAMPLE.guidance)],
    ['billing.formula.costWithVantoLabel', f(EXAMPLE.cost)],
    ['billing.formula.grossSavingsLabel', f(EXAMPLE.gross)],
    ['billing.formula.yourShareLabel', f(EXAMPLE.yours)],
    ['billing.formula.quorlanShareLabel', f(EXAMPLE.maker)],
    ['billing.formula.youSavedLabel', f(EXAMPLE.yours), true],
  ];
  return (
    <Card title={t('billing.formula.title')}>
      <p className={`mb-2 text-sm ${mutedClass}`}>{t('billing.formula.body')}</p>
      <p className={`mb-2 font-mono text-xs ${mutedClass}`}>
        {f(EXAMPLE.guidance)} = {f(EXAMPLE.provider)} + {f(EXAMPLE.gross)} · {f(EXAMPLE.cost)} = {f(EXAMPLE.provider)} + 40 % × {f(EXAMPLE.gross)}
      </p>
      <dl className="grid grid-cols-[1fr_auto] gap-y-1 text-sm">
        {rows.map(([key, value, bold]) => (
          <div key={key} className="contents">
            <dt className={bold ? 'font-semibold' : mutedClass}>{t(key)}</dt>
            <dd className={`text-right font-mono ${bold ? 'font-bold text-vanto-success' : ''}`}>{value}</dd>
          </div>
        ))}
      </dl>
    </Card>
  );
}

export function RoutingModeSelector() {
  const { t } = useI18n();
  const useProxy = useSettingsStore((s) => s.useProxy);
  const setUseProxy = useSettingsStore((s) => s.setUseProxy);
  const option = (value: boolean, title: string, desc: string) => (
    <label
      className={`flex cursor-pointer gap-3 rounded-lg border p-3 text-sm ${
        useProxy === value ? 'border-vanto-accent bg-vanto-accent/10' : 'border-vanto-light-border dark:border-vanto-dark-border'
      }`}
    >
      <input type="radio" name="routing-mode" className="mt-1 accent-vanto-accent" checked={useProxy === value} onChange={() => setUseProxy(value)} />
      <span>
        <span className="block font-medium">{t(title)}</span>
        <span className={mutedClass}>{t(desc)}</span>
      </span>
    </label>
  );
  return (
    <Card title={t('settings.routingMode')}>
      <h3 className="text-sm font-medium">{t('settings.routingHeading')}</h3>
      <p className={`mb-3 text-sm ${mutedClass}`}>{t('settings.routingDesc')}</p>
      <div className="grid gap-2">
        {option(true, 'settings.routingViaVanto', 'settings.routingViaVantoDesc')}
        {option(false, 'settings.routingDirect', 'settings.routingDirectDesc')}
      </div>
    </Card>
  );
}
