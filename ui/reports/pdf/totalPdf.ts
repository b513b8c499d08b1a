import { perRequest, type UsageFigures } from '../figures';
import { formatFixed, formatInt, formatPercent1 } from '../numbers';
import {
  dataTable,
  keyFiguresTable,
  MARGIN,
  newReportDoc,
  pdfFooter,
  pdfHeader,
  pdfSectionTitle,
  pdfText,
  REPORT_MUTED_RGB,
  TABLE_GAP,
  type ReportUser,
  type Translate,
} from './pdfLayout';

export function buildTotalPdf(
  user: ReportUser,
  t: Translate,
  f: UsageFigures,
  money: (usd: number) => string,
  locale: string,
  now = new Date(),
): Uint8Array {
  const doc = newReportDoc();
  const { y: top } = pdfHeader(doc, {
    title: t('reports.total.viewTitle'),
    user,
    periodLine: `${t('reports.total.period')}: ${f.periodLabel}`,
    now,
  });
  let y = pdfSectionTitle(doc, t('reports.total.summary'), top);
  y = keyFiguresTable(doc, y, [
    [t('reports.total.totalRequests'), formatInt(f.requests, locale)],
    [t('reports.total.totalTokens'), formatInt(f.tokens, locale)],
    [t('reports.total.totalSpent'), money(f.spentUsd)],
    [t('reports.total.totalSavings'), money(f.savingsUsd)],
    [t('reports.total.savingsPct'), formatPercent1(f.savingsPct, locale)],
    [t('reports.total.avgCostPerRequest'), money(perRequest(f.spentUsd, f.requests))],
    [t('reports.total.avgTokensPerRequest'), formatFixed(perRequest(f.tokens, f.requests), 0, locale)],
  ], 280) + TABLE_GAP;
  if (f.rows.length === 0) {
    pdfText(doc, `${t('reports.total.breakdown')} — —`, MARGIN, y, { size: 10, style: 'italic', color: REPORT_MUTED_RGB });
  } else {
    y = pdfSectionTitle(doc, t('reports.total.breakdown'), y);
    dataTable(doc, y, {
      head: ['reports.total.date', 'reports.total.requestCount', 'reports.total.tokensUsed', 'reports.total.spent', 'reports.total.savings'].map(t),
      body: f.rows.map((r) => [r.date, formatInt(r.requestCount, locale), formatInt(r.tokensUsed, locale), money(r.customerChargeUsd), money(r.customerSavingsUsd)]),
      widths: { 0: 130 },
      numeric: [1, 2, 3, 4],
    });
  }
  return pdfFooter(doc, t);
}
