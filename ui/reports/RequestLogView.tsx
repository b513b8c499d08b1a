import { useCurrency } from '../shared/display/currency';
import { useI18n } from '../shared/i18n/i18n';
import { CSV_FILTER, useExport } from './exportFile';
import { requestLogCsv } from './logCsv';
import { loadRequestLog } from './logData';
import { logTime } from './logTime';
import { formatInt, numberLocale } from './numbers';
import { VirtualRows } from './VirtualRows';
import { bodyCell, ErrorLine, ExportButton, ExportStatus, headCell, muted, panel, ReportPage, Spinner, tableClass, useLocalRead } from './reportParts';

export function RequestLogView() {
  const { t, language } = useI18n();
  const { formatCostPrecise } = useCurrency();
  const { data: rows, error } = useLocalRead(loadRequestLog);
  const exporter = useExport();
  const locale = numberLocale(language);

  const exportCsv = () => {
    if (!rows?.length) return;
    void exporter.run({
      fileName: 'forespørsels-logg-{date}.csv',
      filter: CSV_FILTER,
      contents: () => requestLogCsv(rows),
      action: 'export.csv.requests',
      details: `rows=${rows.length}`,
    });
  };

  return (
    <ReportPage title={t('logs.requests.viewTitle')} intro={t('logs.requests.description')}>
      <div>
        <ExportButton label={t('logs.requests.exportCsv')} running={exporter.running} disabled={!rows?.length} onClick={exportCsv} />
      </div>
      <ExportStatus state={exporter} />
      {error && <ErrorLine text={error} />}
      {!rows && !error && <Spinner />}
      {rows && rows.length === 0 && <p className={`text-sm ${muted}`}>{t('logs.requests.empty')}</p>}
      {rows && rows.length > 0 && (
        <div className={`${panel} overflow-hidden`}>
          <table className={tableClass}>
            <thead>
              <tr>
                <th className={headCell}>{t('logs.requests.timestamp')}</th>
                <th className={headCell}>{t('logs.requests.model')}</th>
                <th className={`${headCell} text-right`}>{t('logs.requests.tokens')}</th>
                <th className={`${headCell} text-right`}>{t('logs.requests.recall')}</th>
                <th className={`${headCell} text-right`}>{t('logs.requests.cost')}</th>
              </tr>
            </thead>
            <VirtualRows
              rows={rows}
              rowKey={(r, i) => `${r.ts}-${i}`}
              estimate={37}
              columns={5}
              render={(r, rowProps) => (
                <tr {...rowProps}>
                  <td className={`${bodyCell} whitespace-nowrap`}>{logTime(r.ts, locale)}</td>
                  <td className={`${bodyCell} font-mono text-xs break-all`}>{r.model}</td>
                  <td className={`${bodyCell} text-right tabular-nums whitespace-nowrap`}>{formatInt(r.tokensIn, locale)} / {formatInt(r.tokensOut, locale)}</td>
                  <td className={`${bodyCell} text-right tabular-nums ${r.recall ? 'text-vanto-accent' : ''}`}>{r.recall ? formatInt(r.recall, locale) : '—'}</td>
                  <td className={`${bodyCell} text-right tabular-nums whitespace-nowrap`}>{formatCostPrecise(r.costUsd)}</td>
                </tr>
              )}
            />
          </table>
        </div>
      )}
    </ReportPage>
  );
}
