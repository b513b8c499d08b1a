import { ENVIRONMENT_ROWS, type ClimateFigures } from '../figures';
import { scaleUnit } from '../../shared/display/scaled';
import { formatInt } from '../numbers';
import {
  dataTable,
  keyFiguresTable,
  MARGIN,
  newReportDoc,
  pdfFooter,
  pdfHeader,
  pdfParagraph,
  pdfSectionTitle,
  TABLE_GAP,
  type ReportUser,
  type Translate,
} from './pdfLayout';

export function buildClimatePdf(user: ReportUser, t: Translate, f: ClimateFigures, now = new Date()): Uint8Array {
  const doc = newReportDoc();
  const { y: top } = pdfHeader(doc, {
    title: t('reports.klima.viewTitle'),
    user,
    periodLine: `${t('reports.klima.period')}: ${f.periodLabel}`,
    now,
  });
  let y = pdfSectionTitle(doc, t('reports.klima.summary'), top);
  y = keyFiguresTable(doc, y, [
    [t('reports.klima.tokensUsed'), formatInt(f.tokensUsed, 'nb-NO')],
    [t('reports.klima.requestCount'), formatInt(f.requestCount, 'nb-NO')],
  ], 200) + TABLE_GAP;
  y = pdfSectionTitle(doc, t('reports.klima.breakdown'), y);
  y = dataTable(doc, y, {
    head: [t('reports.klima.breakdown'), 'Verdi', 'SI-base'],
    body: ENVIRONMENT_ROWS.map(([key, field, unit]) => {
      const value = f.environment[field];
      const scaled = scaleUnit(value, unit);
      return [t(key), `${scaled.value} ${scaled.unit}`, `${value.toExponential(3)} ${unit}`];
    }),
    widths: { 0: 200 },
    numeric: [1, 2],
    muted: [2],
    fontSize: 10,
    padding: 8,
  }) + TABLE_GAP;
  if (y > 700) {
    doc.addPage();
    y = MARGIN;
  }
  y = pdfSectionTitle(doc, t('reports.klima.methodology'), y, 16);
  pdfParagraph(doc, t('reports.klima.methodologyText'), y);
  return pdfFooter(doc, t);
}
