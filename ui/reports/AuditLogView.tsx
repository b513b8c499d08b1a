import { useCallback } from 'react';
import { listAuditEvents } from '../data/audit/auditService';
import { translate, useI18n } from '../shared/i18n/i18n';
import { CSV_FILTER, useExport } from './exportFile';
import { auditLogCsv } from './logCsv';
import { logTime } from './logTime';
import { numberLocale } from './numbers';
import { VirtualRows } from './VirtualRows';
import { bodyCell, ErrorLine, ExportButton, ExportStatus, headCell, muted, panel, ReportPage, Spinner, tableClass, useLocalRead } from './reportParts';

const CATEGORY_TONE: Record<string, string> = {
  auth: 'text-vanto-accent',
  export: 'text-vanto-success',
  settings: 'text-vanto-warning',
  data: 'text-vanto-light-text dark:text-vanto-dark-text',
  security: 'text-vanto-danger',
};

export function categoryLabel(language: string, category: string): string {
  const key = `logs.audit.categories.${category}`;
  const text = translate(language, key);
  return text === key ? category : text;
}

export function AuditLogView() {
  const { t, language } = useI18n();
  const read = useCallback(() => listAuditEvents(2000), []);
  const { data: rows, error } = useLocalRead(read);
  const exporter = useExport();
  const locale = numberLocale(language);

  const exportCsv = () => {
    if (!rows) return;
    void exporter.run({
      fileName: 'audit-log-{date}.csv',
      filter: CSV_FILTER,
      contents: () => auditLogCsv(rows),
      action: 'export.csv.audit',
      details: `rows=${rows.length}`,
    });
  };

  return (
    <ReportPage title={t('logs.audit.viewTitle')} intro={t('logs.audit.intro')}>
      <div>
        <ExportButton label={t('logs.audit.exportCsv')} running={exporter.running} disabled={!rows} onClick={exportCsv} />
      </div>
      <ExportStatus state={exporter} />
      {error && <ErrorLine text={error} />}
      {!rows && !error && <Spinner />}
      {rows && rows.length === 0 && <p className={`text-sm ${muted}`}>{t('logs.audit.empty')}</p>}
      {rows && rows.length > 0 && (
        <div className={`${panel} overflow-hidden`}>
          <table className={tableClass}>
            <thead>
              <tr>
                <th className={headCell}>{t('logs.audit.timestamp')}</th>
                <th className={headCell}>{t('logs.audit.category')}</th>
                <th className={headCell}>{t('logs.audit.action')}</th>
                <th className={headCell}>{t('logs.audit.details')}</th>
              </tr>
            </thead>
            <VirtualRows
              rows={rows}
              rowKey={(r) => r.id}
              estimate={37}
              columns={4}
              render={(r, rowProps) => (
                <tr {...rowProps}>
                  <td className={`${bodyCell} whitespace-nowrap`}>{logTime(r.ts, locale, true)}</td>
                  <td className={`${bodyCell} ${CATEGORY_TONE[r.category] ?? ''}`}>{categoryLabel(language, r.category)}</td>
                  <td className={`${bodyCell} font-mono text-xs`}>{r.action}</td>
                  <td className={`${bodyCell} break-all`}>{r.details || '—'}</td>
                </tr>
              )}
            />
          </table>
        </div>
      )}
    </ReportPage>
  );
}
