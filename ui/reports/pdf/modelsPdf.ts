import { formatInt, formatPercent1 } from '../numbers';
import type { ModelRow } from '../localFigures';
import { MODEL_HEADS } from '../figures';
import { dataTable, newReportDoc, pdfFooter, pdfHeader, pdfParagraph, pdfSectionTitle, SHORT_GAP, type ReportUser, type Translate } from './pdfLayout';


export function buildModelsPdf(
  user: ReportUser,
  t: Translate,
  rows: ModelRow[],
  money: (usd: number) => string,
  locale: string,
  now = new Date(),
): Uint8Array {
  const doc = newReportDoc();
  const { y: top } = pdfHeader(doc, {
    title: t('reports.models.viewTitle'),
    user,
    periodLine: `${t('reports.total.period')}: ${t('reports.compliance.allTime')}`,
    now,
  });
  let y = pdfParagraph(doc, t('reports.models.intro'), top) + SHORT_GAP;
  y = pdfSectionTitle(doc, t('reports.models.modelHeader'), y);
  dataTable(doc, y, {
    head: MODEL_HEADS.map(t),
    body: rows.map((r) => [
      r.model,
      r.provider,
      formatInt(r.requests, locale),
      formatInt(r.tokens, locale),
      money(r.costUsd),
      money(r.savingsUsd),
      formatPercent1(r.sharePct, locale),
    ]),
    widths: { 0: 130, 1: 80 },
    numeric: [2, 3, 4, 5, 6],
  });
  return pdfFooter(doc, t);
}
