import { useState } from 'react';
import { useI18n } from '../shared/i18n/i18n';
import { buildEsrsCsv, buildEsrsXbrl, esrsFacts, esrsPeriod, factUnit, type EsrsExport, type ReportPeriod } from './esrs';
import { CSV_FILTER, useExport, XBRL_FILTER } from './exportFile';
import {
  bodyCell,
  ErrorLine,
  ExportButton,
  ExportStatus,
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

export function ComplianceReportView() {
  const { t } = useI18n();
  const { snapshot, error } = useSnapshot();
  const [period, setPeriod] = useState<ReportPeriod>('year');
  const exporter = useExport();
  const user = useReportUser();

  const labels = { month: t('reports.compliance.thisMonth'), year: t('reports.compliance.thisYear'), total: t('reports.compliance.allTime') };
  let record: EsrsExport | null = null;
  if (snapshot) {
    const { start, end } = esrsPeriod(period);
    const summary = period === 'month' ? snapshot.billing.month : snapshot.billing.total;
    record = {
      organisation: snapshot.plan?.companyName || user.userName || user.userEmail || '',
      userName: user.userName,
      userEmail: user.userEmail,
      periodStart: start,
      periodEnd: end,
      totals: { ...snapshot.environment, tokensUsed: summary.tokensUsed, requestCount: summary.requestCount },
    };
  }

  const generate = (kind: 'xbrl' | 'csv') => {
    if (!record) return;
    const data = record;
    void exporter.run(
      kind === 'xbrl'
        ? { fileName: 'compliance-esrs-e1-{date}.xbrl', filter: XBRL_FILTER, contents: () => buildEsrsXbrl(data).xml, action: 'export.xbrl.compliance', details: `period=${period}` }
        : { fileName: 'compliance-esrs-e1-{date}.csv', filter: CSV_FILTER, contents: () => buildEsrsCsv(data), action: 'export.csv.compliance', details: `period=${period}` },
    );
  };

  return (
    <ReportPage title={t('reports.compliance.viewTitle')} intro={t('reports.compliance.intro')}>
      <div className="flex flex-wrap items-center gap-3">
        <PeriodSelect label={t('reports.compliance.period')} value={period} onChange={setPeriod} labels={labels} />
        <ExportButton label={t('reports.compliance.generateXbrl')} running={exporter.running} disabled={!record} onClick={() => generate('xbrl')} />
        <ExportButton label={t('reports.compliance.generateCsv')} running={exporter.running} disabled={!record} onClick={() => generate('csv')} />
        {exporter.running && <Spinner label={t('reports.compliance.generating')} />}
      </div>
      <ExportStatus state={exporter} savedLabel={t('reports.compliance.savedTo')} />
      {error && <ErrorLine text={error} />}
      {!record && !error && <Spinner />}
      {record && (
        <section>
          <SectionTitle>{t('reports.compliance.previewTitle')}</SectionTitle>
          <p className={`mb-3 text-sm ${muted}`}>{t('reports.compliance.previewNote')}</p>
          <div className={`${panel} overflow-x-auto`}>
            <table className={tableClass}>
              <thead>
                <tr>
                  <th className={headCell}>{t('reports.compliance.elementHeader')}</th>
                  <th className={`${headCell} text-right`}>{t('reports.compliance.valueHeader')}</th>
                  <th className={headCell}>{t('reports.compliance.unitHeader')}</th>
                  <th className={headCell}>{t('reports.compliance.contextHeader')}</th>
                </tr>
              </thead>
              <tbody>
                {esrsFacts(record.totals).map((f) => (
                  <tr key={f.element}>
                    <td className={`${bodyCell} font-mono text-xs break-all`}>{f.element}</td>
                    <td className={`${bodyCell} text-right font-mono tabular-nums`}>{f.value}</td>
                    <td className={bodyCell}>{factUnit(f.unitId)}</td>
                    <td className={`${bodyCell} whitespace-nowrap`}>{record!.periodStart} / {record!.periodEnd}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </section>
      )}
    </ReportPage>
  );
}
