import { useState, type ReactNode } from 'react';
import type { ChatMessage } from '../../../data/chatRecords';
import { useCurrency } from '../../../shared/display/currency';
import { useI18n } from '../../../shared/i18n/i18n';
import { TierChip } from './TierChip';

const positive = (n: number | undefined): n is number => typeof n === 'number' && n > 0;
const grouped = (n: number) => n.toLocaleString('en-US');

export function CostDetails({ message }: { message: ChatMessage }) {
  const m = message;
  if (positive(m.customerCharge) || positive(m.grossSavings) || positive(m.quorlanProfit) || positive(m.listpriceUsd)) {
    return <BilledBreakdown message={m} />;
  }
  if (m.costWithVanto !== undefined || m.costWithoutVanto !== undefined) return <OlderBreakdown message={m} />;
  return null;
}

function Row({ label, children, rule = false }: { label: ReactNode; children: ReactNode; rule?: boolean }) {
  return (
    <div
      className={`flex justify-between gap-4 ${rule ? 'mt-1 border-t border-vanto-light-border pt-1 dark:border-vanto-dark-border' : ''}`}
    >
      <span>{label}</span>
      <span className="font-mono">{children}</span>
    </div>
  );
}

function Headline({ label, amount, tier, open, onToggle }: {
  label: string;
  amount: string;
  tier?: string;
  open: boolean;
  onToggle: () => void;
}) {
  return (
    <button type="button" className="flex items-center gap-2 text-xs" aria-expanded={open} onClick={onToggle}>
      <span>{label}</span>
      <span className="font-mono font-semibold text-vanto-success">{amount}</span>
      {tier && <TierChip tier={tier} />}
    </button>
  );
}

function BilledBreakdown({ message: m }: { message: ChatMessage }) {
  const { t } = useI18n();
  const { formatCostPrecise: cost } = useCurrency();
  const [open, setOpen] = useState(false);
  const api = m.customerType === 'api';
  const charge = m.customerCharge ?? 0;
  return (
    <div className="text-xs" data-testid="cost-details">
      <Headline
        label={t(api ? 'chat.yourSavings' : 'chat.customerCharge')}
        amount={cost(api ? (m.customerSavings ?? 0) : charge)}
        tier={m.tier}
        open={open}
        onToggle={() => setOpen((o) => !o)}
      />
      {open && (
        <div className="mt-1 space-y-0.5 text-vanto-light-muted dark:text-vanto-dark-muted">
          {positive(m.listpriceUsd) && (
            <Row label={t('chat.listpriceLabel')}>
              {positive(m.enterpriseDiscountPctApplied) && (
                <span className="mr-1 rounded bg-vanto-accent2/15 px-1 text-vanto-accent2" title={t('chat.enterpriseDiscountTooltip')}>
                  Enterprise −{m.enterpriseDiscountPctApplied.toFixed(0)}%
                </span>
              )}
              {cost(m.listpriceUsd)}
            </Row>
          )}
          {positive(m.tokensSaved) && positive(m.tokensSavedCustomer) && (
            <Row label={t('chat.tokensSavedSplit')}>
              {grouped(m.tokensSavedCustomer)} / {grouped(m.tokensSavedQuorlan ?? 0)}
            </Row>
          )}
          {positive(m.grossSavings) && <Row label={t('chat.grossSavings')}>{cost(m.grossSavings)}</Row>}
          {positive(m.customerSavings) && <Row label={t('chat.yourSavings')}>{cost(m.customerSavings)}</Row>}
          {positive(m.quorlanProfit) && <Row label={t('chat.quorlanShareAccrued')}>{cost(m.quorlanProfit)}</Row>}
          <Row label={t('chat.customerCharge')} rule>
            {api ? t('chat.apiPaidProviderDirect') : cost(charge)}
          </Row>
          {!api && positive(m.bonusBurn) && (
            <>
              <Row label={t('chat.bonusCovered')}>−{cost(m.bonusBurn)}</Row>
              <Row label={t('chat.debitedFromBalance')}>{cost(Math.max(0, charge - m.bonusBurn))}</Row>
            </>
          )}
          {api && positive(m.quorlanProfit) && <p className="italic">{t('chat.apiAccruesToInvoice')}</p>}
          {!api && typeof m.balanceAfter === 'number' && (
            <Row label={t('chat.balanceAfter')} rule>
              {cost(m.balanceAfter)}
            </Row>
          )}
        </div>
      )}
    </div>
  );
}

function OlderBreakdown({ message: m }: { message: ChatMessage }) {
  const { t } = useI18n();
  const { formatCostPrecise: cost } = useCurrency();
  const [open, setOpen] = useState(false);
  const withVanto = m.costWithVanto ?? 0;
  const withoutVanto = m.costWithoutVanto ?? 0;
  const saving = Math.max(0, withoutVanto - withVanto);
  if (saving === 0) return null;
  return (
    <div className="text-xs" data-testid="cost-details">
      <Headline label={t('chat.youSaved')} amount={cost(saving)} open={open} onToggle={() => setOpen((o) => !o)} />
      {open && (
        <div className="mt-1 space-y-0.5 text-vanto-light-muted dark:text-vanto-dark-muted">
          <Row label={t('chat.costWithoutVanto')}>{cost(withoutVanto)}</Row>
          <Row label={t('chat.costWithVanto')}>{cost(withVanto)}</Row>
          <Row label={t('chat.grossSavings')}>{cost(saving)}</Row>
        </div>
      )}
    </div>
  );
}
