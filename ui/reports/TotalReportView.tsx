import { useState } from 'react';
import { useCurrency } from '../shared/display/currency';
import { useI18n } from '../shared/i18n/i18n';
import { PDF_FILTER, useExport } from './exportFile';
import type { ReportPeriod } from './esrs';
import { formatInt, formatPercent1, numberLocale } from './numbers';
import { perRequest, type UsageFigures } from './figures';
import {
  bodyCell,
  ErrorLine,
  PdfExport,
  ExportStatus,
  FigureCard,
  headCell,
  muted,
  panel,
  PeriodSelect,
  ReportPage,
  SectionTitle,
  Spinner,
  tableClass,
  useReportUser,
  useSnapshot,
} from './reportParts';

const PERIOD_KEYS = { month: 'reports.compliance.thisMonth', year: 'reports.compliance.thisYear', total: 'reports.compliance.allTime' } as const;

export function TotalReportView() {
  const { t, language } = useI18n();
  const { formatCostPrecise } = useCurrency();
  const { snapshot, error } = useSnapshot();
  const [period, setPeriod] = useState<ReportPeriod>('month');
  const exporter = useExport();
  const user = useReportUser();
  const locale = numberLocale(language);

  const labels = { month: t(PERIOD_KEYS.month), year: t(PERIOD_KEYS.year), total: t(PERIOD_KEYS.total) };
  const s = snapshot && (period === 'month' ? snapshot.billing.month : snapshot.billing.total);
  const figures: UsageFigures | null =
    snapshot && s
      ? {
          periodLabel: labels[period],
          requests: s.requestCount,
          tokens: s.tokensUsed,
          spentUsd: s.customerChargeUsd,
          savingsUsd: s.customerSavingsUsd,
          savingsPct: s.savingsPct,
          rows: snapshot.billing.daily30,
        }
      : null;

  const generate = () => {
    if (!figures) return;
    void exporter.run({
      fileName: 'totalrapport-{date}.pdf',
      filter: PDF_FILTER,
      contents: async () => (await import('./pdf/totalPdf')).buildTotalPdf(user, t, figures, formatCostPrecise, locale),
      action: 'export.pdf.total',
      details: `period=${period}`,
    });
  };

  return (
    <ReportPage title={t('reports.total.viewTitle')} intro={t('reports.total.description')}>
      <div className="flex flex-wrap items-center gap-3">
        <PeriodSelect label={t('reports.total.period')} value={period} onChange={setPeriod} labels={labels} />
        <PdfExport state={exporter} disabled={!figures} onClick={generate} />
      </div>
      <ExportStatus state={exporter} savedLabel={t('reports.klima.savedTo')} />
      {error && <ErrorLine text={error} />}
      {!figures && !error && <Spinner />}
      {figures && (
        <>
          <section>
            <SectionTitle>{t('reports.total.summary')}</SectionTitle>
            <div className="grid grid-cols-2 gap-3 lg:grid-cols-3">
              <FigureCard label={t('reports.total.totalRequests')} value={formatInt(figures.requests, locale)} />
              <FigureCard label={t('reports.total.totalTokens')} value={formatInt(figures.tokens, locale)} />
              <FigureCard label={t('reports.total.savingsPct')} value={formatPercent1(figures.savingsPct, locale)} />
              <FigureCard label={t('reports.total.totalSpent')} value={formatCostPrecise(figures.spentUsd)} />
              <FigureCard label={t('reports.total.totalSavings')} value={formatCostPrecise(figures.savingsUsd)} tone="success" />
              <FigureCard label={t('reports.total.avgCostPerRequest')} value={formatCostPrecise(perRequest(figures.spentUsd, figures.requests))} />
            </div>
          </section>
          <section>
            <SectionTitle>{t('reports.total.breakdown')}</SectionTitle>
            {figures.rows.length === 0 ? (
              <p className={`text-sm ${muted}`}>{t('reports.total.empty')}</p>
            ) : (
              <div className={`${panel} overflow-x-auto`}>
                <table className={tableClass}>
                  <thead>
                    <tr>
                      <th className={headCell}>{t('reports.total.date')}</th>
                      <th className={`${headCell} text-right`}>{t('reports.total.spent')}</th>
                    </tr>
                  </thead>
                  <tbody>
                    {figures.rows.map((r) => (
                      <tr key={r.date}>
                        <td className={bodyCell}>{r.date}</td>
                        <td className={`${bodyCell} text-right tabular-nums whitespace-nowrap`}>{formatCostPrecise(r.customerChargeUsd)}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
            )}
          </section>
        </>
      )}
    </ReportPage>
  );
}
