import { useState } from 'react';
import { scaleUnit } from '../shared/display/scaled';
import { useI18n } from '../shared/i18n/i18n';
import { PDF_FILTER, useExport } from './exportFile';
import type { ReportPeriod } from './esrs';
import { formatInt } from './numbers';
import { ENVIRONMENT_ROWS, type ClimateFigures } from './figures';
import {
  bodyCell,
  ErrorLine,
  PdfExport,
  ExportStatus,
  FigureCard,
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

const PERIOD_KEYS = { month: 'reports.klima.thisMonth', year: 'reports.klima.thisYear', total: 'reports.klima.allTime' } as const;

export function ClimateReportView() {
  const { t } = useI18n();
  const { snapshot, error } = useSnapshot();
  const [period, setPeriod] = useState<ReportPeriod>('month');
  const exporter = useExport();
  const user = useReportUser();

  const labels = { month: t(PERIOD_KEYS.month), year: t(PERIOD_KEYS.year), total: t(PERIOD_KEYS.total) };
  const summary = snapshot && (period === 'month' ? snapshot.billing.month : snapshot.billing.total);
  const figures: ClimateFigures | null =
    snapshot && summary
      ? { periodLabel: labels[period], tokensUsed: summary.tokensUsed, requestCount: summary.requestCount, environment: snapshot.environment }
      : null;

  const generate = () => {
    if (!figures) return;
    void exporter.run({
      fileName: 'klimarapport-{date}.pdf',
      filter: PDF_FILTER,
      contents: async () => (await import('./pdf/climatePdf')).buildClimatePdf(user, t, figures),
      action: 'export.pdf.klima',
      details: `period=${period}`,
    });
  };

  return (
    <ReportPage title={t('reports.klima.viewTitle')} intro={t('reports.klima.description')}>
      <div className="flex flex-wrap items-center gap-3">
        <PeriodSelect label={t('reports.klima.period')} value={period} onChange={setPeriod} labels={labels} />
        <PdfExport state={exporter} disabled={!figures} onClick={generate} />
      </div>
      <ExportStatus state={exporter} savedLabel={t('reports.klima.savedTo')} />
      {error && <ErrorLine text={error} />}
      {!figures && !error && <Spinner />}
      {figures && (
        <>
          <section>
            <SectionTitle>{t('reports.klima.summary')}</SectionTitle>
            <div className="grid grid-cols-1 gap-3 sm:grid-cols-2">
              <FigureCard label={t('reports.klima.tokensUsed')} value={formatInt(figures.tokensUsed, 'nb-NO')} />
              <FigureCard label={t('reports.klima.requestCount')} value={formatInt(figures.requestCount, 'nb-NO')} />
            </div>
          </section>
          <section>
            <SectionTitle>{t('reports.klima.breakdown')}</SectionTitle>
            <div className={`${panel} overflow-x-auto`}>
              <table className={tableClass}>
                <tbody>
                  {ENVIRONMENT_ROWS.map(([key, field, unit]) => {
                    const v = scaleUnit(figures.environment[field], unit);
                    return (
                      <tr key={field}>
                        <td className={bodyCell}>{t(key)} <span className={muted}>({unit})</span></td>
                        <td className={`${bodyCell} text-right tabular-nums`}>{v.value} {v.unit}</td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            </div>
          </section>
          <section>
            <SectionTitle>{t('reports.klima.methodology')}</SectionTitle>
            <p className={`text-sm ${muted}`}>{t('reports.klima.methodologyText')}</p>
          </section>
        </>
      )}
    </ReportPage>
  );
}


