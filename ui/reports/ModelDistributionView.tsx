import { useCurrency } from '../shared/display/currency';
import { useI18n } from '../shared/i18n/i18n';
import { PDF_FILTER, useExport } from './exportFile';
import { MODEL_HEADS } from './figures';
import { loadModelRows } from './localFigures';
import { formatInt, formatPercent1, numberLocale } from './numbers';
import { bodyCell, ErrorLine, PdfExport, ExportStatus, headCell, muted, panel, ReportPage, Spinner, tableClass, useLocalRead, useReportUser } from './reportParts';

export function ModelDistributionView() {
  const { t, language } = useI18n();
  const { formatCostPrecise } = useCurrency();
  const { data: rows, error } = useLocalRead(loadModelRows);
  const exporter = useExport();
  const user = useReportUser();
  const locale = numberLocale(language);

  const generate = () => {
    if (!rows?.length) return;
    void exporter.run({
      fileName: 'modellfordeling-{date}.pdf',
      filter: PDF_FILTER,
      contents: async () => (await import('./pdf/modelsPdf')).buildModelsPdf(user, t, rows, formatCostPrecise, locale),
      action: 'export.pdf.models',
      details: `rows=${rows.length}`,
    });
  };

  return (
    <ReportPage title={t('reports.models.viewTitle')} intro={t('reports.models.intro')}>
      <div className="flex flex-wrap items-center gap-3">
        <PdfExport state={exporter} disabled={!rows?.length} onClick={generate} />
      </div>
      <ExportStatus state={exporter} savedLabel={t('reports.klima.savedTo')} />
      {error && <ErrorLine text={error} />}
      {!rows && !error && <Spinner />}
      {rows && rows.length === 0 && <p className={`text-sm ${muted}`}>{t('reports.models.empty')}</p>}
      {rows && rows.length > 0 && (
        <div className={`${panel} overflow-x-auto`}>
          <table className={tableClass}>
            <thead>
              <tr>
                {MODEL_HEADS.map((key, i) => (
                  <th key={key} className={`${headCell} ${i >= 2 ? 'text-right' : ''}`}>{t(key)}</th>
                ))}
              </tr>
            </thead>
            <tbody>
              {rows.map((r) => (
                <tr key={r.model}>
                  <td className={`${bodyCell} font-mono break-all`}>{r.model}</td>
                  <td className={bodyCell}>{r.provider}</td>
                  <td className={`${bodyCell} text-right tabular-nums whitespace-nowrap`}>{formatInt(r.requests, locale)}</td>
                  <td className={`${bodyCell} text-right tabular-nums whitespace-nowrap`}>{formatInt(r.tokens, locale)}</td>
                  <td className={`${bodyCell} text-right tabular-nums whitespace-nowrap`}>{formatCostPrecise(r.costUsd)}</td>
                  <td className={`${bodyCell} text-right tabular-nums whitespace-nowrap text-vanto-success`}>{formatCostPrecise(r.savingsUsd)}</td>
                  <td className={`${bodyCell} text-right tabular-nums whitespace-nowrap`}>{formatPercent1(r.sharePct, locale)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </ReportPage>
  );
}
