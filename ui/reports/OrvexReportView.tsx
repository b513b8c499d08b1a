import { useCurrency } from '../shared/display/currency';
import { useI18n } from '../shared/i18n/i18n';
import { PDF_FILTER, useExport } from './exportFile';
import { loadOrvexFigures } from './localFigures';
import { compressionCard, formatFixed, formatInt, numberLocale } from './numbers';
import {
  bodyCell,
  ErrorLine,
  PdfExport,
  ExportStatus,
  FigureCard,
  headCell,
  muted,
  panel,
  ReportPage,
  SectionTitle,
  Spinner,
  tableClass,
  useLocalRead,
  useReportUser,
} from './reportParts';

export function OrvexReportView() {
  const { t, language } = useI18n();
  const { formatCostPrecise } = useCurrency();
  const { data: f, error } = useLocalRead(loadOrvexFigures);
  const exporter = useExport();
  const user = useReportUser();
  const locale = numberLocale(language);
  const saved = (f?.tokensSaved ?? 0) > 0;

  const generate = () => {
    if (!f || !saved) return;
    void exporter.run({
      fileName: 'orvex-besparelser-{date}.pdf',
      filter: PDF_FILTER,
      contents: async () => (await import('./pdf/orvexPdf')).buildOrvexPdf(user, t, f, formatCostPrecise, locale),
      action: 'export.pdf.orvex',
    });
  };

  return (
    <ReportPage title={t('reports.orvex.viewTitle')} intro={t('reports.orvex.description')}>
      <div className="flex flex-wrap items-center gap-3">
        <PdfExport state={exporter} disabled={!saved} onClick={generate} />
      </div>
      <ExportStatus state={exporter} savedLabel={t('reports.klima.savedTo')} />
      {error && <ErrorLine text={error} />}
      {!f && !error && <Spinner />}
      {f && !saved && <p className={`text-sm ${muted}`}>{t('reports.orvex.empty')}</p>}
      {f && saved && (
        <>
          <section>
            <SectionTitle>{t('reports.orvex.compressionTitle')}</SectionTitle>
            <div className="grid grid-cols-2 gap-3 lg:grid-cols-5">
              <FigureCard label={t('reports.orvex.compressionAvg')} value={compressionCard(f.avgRatio)} />
              <FigureCard label={t('reports.orvex.compressionBest')} value={compressionCard(f.bestRatio)} />
              <FigureCard label={t('reports.orvex.tokensSavedTotal')} value={formatInt(f.tokensSaved, locale)} />
              <FigureCard label={t('reports.orvex.tokensSavedYou')} value={formatInt(f.tokensSavedCustomer, locale)} />
              <FigureCard label={t('reports.orvex.tokensSavedQuorlan')} value={formatInt(f.tokensSavedQuorlan, locale)} />
            </div>
          </section>
          <section>
            <SectionTitle>{t('reports.orvex.recallTitle')}</SectionTitle>
            <div className="grid grid-cols-2 gap-3">
              <FigureCard label={t('reports.orvex.recallTotal')} value={formatInt(f.recalls, locale)} />
              <FigureCard label={t('reports.orvex.recallAvgPerTurn')} value={formatFixed(f.memoriesPerTurn, 2, locale)} />
            </div>
            {f.keywords.length > 0 && (
              <div className={`${panel} mt-3 overflow-x-auto`}>
                <table className={tableClass}>
                  <thead>
                    <tr>
                      <th className={headCell}>{t('reports.orvex.recallTopKeywords')}</th>
                      <th className={`${headCell} text-right`}>#</th>
                    </tr>
                  </thead>
                  <tbody>
                    {f.keywords.map(([word, count]) => (
                      <tr key={word}>
                        <td className={bodyCell}>{word}</td>
                        <td className={`${bodyCell} text-right tabular-nums`}>{formatInt(count, locale)}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
            )}
          </section>
          <section>
            <SectionTitle>{t('reports.orvex.roiTitle')}</SectionTitle>
            <div className="grid grid-cols-1 gap-3 sm:grid-cols-3">
              <FigureCard label={t('reports.orvex.roiBaseline')} value={formatCostPrecise(f.baselineUsd)} />
              <FigureCard label={t('reports.orvex.roiWithVanto')} value={formatCostPrecise(f.withVantoUsd)} />
              <FigureCard label={t('reports.orvex.roiSaved')} value={formatCostPrecise(f.netSavedUsd)} tone="success" />
            </div>
          </section>
        </>
      )}
    </ReportPage>
  );
}
