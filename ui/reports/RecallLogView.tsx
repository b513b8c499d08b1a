import { useI18n } from '../shared/i18n/i18n';
import { CSV_FILTER, useExport } from './exportFile';
import { recallLogCsv } from './logCsv';
import { loadRecallLog } from './logData';
import { logTime } from './logTime';
import { formatInt, numberLocale } from './numbers';
import { VirtualRows } from './VirtualRows';
import { bodyCell, ErrorLine, ExportButton, ExportStatus, headCell, muted, panel, ReportPage, Spinner, tableClass, useLocalRead } from './reportParts';

export function RecallLogView() {
  const { t, language } = useI18n();
  const { data: rows, error } = useLocalRead(loadRecallLog);
  const exporter = useExport();
  const locale = numberLocale(language);

  const exportCsv = () => {
    if (!rows) return;
    void exporter.run({
      fileName: 'recall-detaljer-{date}.csv',
      filter: CSV_FILTER,
      contents: () => recallLogCsv(rows),
      action: 'export.csv.recall',
      details: `rows=${rows.length}`,
    });
  };

  return (
    <ReportPage title={t('logs.recall.viewTitle')} intro={t('logs.recall.intro')}>
      <div>
        <ExportButton label={t('logs.recall.exportCsv')} running={exporter.running} disabled={!rows} onClick={exportCsv} />
      </div>
      <ExportStatus state={exporter} />
      {error && <ErrorLine text={error} />}
      {!rows && !error && <Spinner />}
      {rows && rows.length === 0 && <p className={`text-sm ${muted}`}>{t('logs.recall.empty')}</p>}
      {rows && rows.length > 0 && (
        <div className={`${panel} overflow-hidden`}>
          <table className={`${tableClass} table-fixed`}>
            <thead>
              <tr>
                <th className={`${headCell} w-44`}>{t('logs.recall.timestamp')}</th>
                <th className={headCell}>{t('logs.recall.conversation')}</th>
                <th className={`${headCell} w-24 text-right`}>{t('logs.recall.recallCount')}</th>
                <th className={`${headCell} w-1/3`}>{t('logs.recall.keywords')}</th>
              </tr>
            </thead>
            <VirtualRows
              rows={rows}
              rowKey={(r, i) => `${r.ts}-${i}`}
              estimate={53}
              columns={4}
              render={(r, rowProps) => (
                <tr {...rowProps}>
                  <td className={`${bodyCell} whitespace-nowrap`}>{logTime(r.ts, locale)}</td>
                  <td className={bodyCell}>
                    <div className="truncate font-medium">{r.title ?? '—'}</div>
                    <div className={`truncate text-xs ${muted}`}>{r.snippet || '—'}</div>
                  </td>
                  <td className={`${bodyCell} text-right tabular-nums text-vanto-accent`}>{formatInt(r.recallCount, locale)}</td>
                  <td className={bodyCell}>
                    {r.keywords.length === 0 ? '—' : (
                      <div className="flex flex-wrap gap-1">
                        {r.keywords.map((k, j) => (
                          <span key={`${k}-${j}`} className="rounded-full bg-vanto-accent/15 px-2 py-0.5 text-xs text-vanto-accent">{k}</span>
                        ))}
                      </div>
                    )}
                  </td>
                </tr>
              )}
            />
          </table>
        </div>
      )}
    </ReportPage>
  );
}
