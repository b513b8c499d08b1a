import { formatCompressionPct, formatFixed, formatInt } from '../numbers';
import type { OrvexFigures } from '../localFigures';
import {
  dataTable,
  keyFiguresTable,
  newReportDoc,
  pdfFooter,
  pdfHeader,
  pdfSectionTitle,
  SHORT_GAP,
  TABLE_GAP,
  type ReportUser,
  type Translate,
} from './pdfLayout';

export function buildOrvexPdf(
  user: ReportUser,
  t: Translate,
  f: OrvexFigures,
  money: (usd: number) => string,
  locale: string,
  now = new Date(),
): Uint8Array {
  const doc = newReportDoc();
  const { y: top } = pdfHeader(doc, {
    title: t('reports.orvex.viewTitle'),
    user,
    periodLine: `${t('reports.total.period')}: ${t('reports.compliance.allTime')}`,
    now,
  });
  let y = pdfSectionTitle(doc, t('reports.orvex.compressionTitle'), top);
  y = keyFiguresTable(doc, y, [
    [t('reports.orvex.compressionAvg'), formatCompressionPct(f.avgRatio)],
    [t('reports.orvex.compressionBest'), formatCompressionPct(f.bestRatio)],
    [t('reports.orvex.tokensSavedTotal'), formatInt(f.tokensSaved, locale)],
    [t('reports.orvex.tokensSavedYou'), formatInt(f.tokensSavedCustomer, locale)],
    [t('reports.orvex.tokensSavedQuorlan'), formatInt(f.tokensSavedQuorlan, locale)],
  ], 280) + TABLE_GAP;
  y = pdfSectionTitle(doc, t('reports.orvex.recallTitle'), y);
  y = keyFiguresTable(doc, y, [
    [t('reports.orvex.recallTotal'), formatInt(f.recalls, locale)],
    [t('reports.orvex.recallAvgPerTurn'), formatFixed(f.memoriesPerTurn, 2, locale)],
  ], 280) + SHORT_GAP;
  if (f.keywords.length) {
    y = dataTable(doc, y, {
      head: [t('reports.orvex.recallTopKeywords'), '#'],
      body: f.keywords.map(([word, count]) => [word, formatInt(count, locale)]),
      widths: { 0: 360 },
      numeric: [1],
      fontSize: 9,
      padding: 5,
    }) + TABLE_GAP;
  }
  y = pdfSectionTitle(doc, t('reports.orvex.roiTitle'), y);
  keyFiguresTable(doc, y, [
    [t('reports.orvex.roiBaseline'), money(f.baselineUsd)],
    [t('reports.orvex.roiWithVanto'), money(f.withVantoUsd)],
    [t('reports.orvex.roiSaved'), money(f.netSavedUsd)],
  ], 280);
  return pdfFooter(doc, t);
}
