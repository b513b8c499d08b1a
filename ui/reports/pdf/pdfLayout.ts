// The shared page furniture of every PDF report: A4 portrait in points, the
// accent band with brand, title and date, the user and period lines, section
// titles, the two table styles and the footer with page numbers.
import { jsPDF } from 'jspdf';
import { autoTable, type CellHookData, type UserOptions } from 'jspdf-autotable';
import { pdfSafe } from './pdfText';

export type Rgb = [number, number, number];
export const REPORT_ACCENT_RGB: Rgb = [0, 180, 216];
export const REPORT_TEXT_RGB: Rgb = [13, 17, 23];
export const REPORT_MUTED_RGB: Rgb = [125, 133, 144];
const WHITE: Rgb = [255, 255, 255];

export const MARGIN = 48;
export const FIRST_CONTENT_Y = 134;
export const TABLE_GAP = 24;
export const SHORT_GAP = 18;
const BRAND = 'Quorlan';

export type Translate = (key: string) => string;

export interface ReportUser {
  userName: string;
  userEmail: string;
}

export function newReportDoc(): jsPDF {
  // Only the fonts a report uses go into the file.
  return new jsPDF({ unit: 'pt', format: 'a4', orientation: 'portrait', putOnlyUsedFonts: true });
}

type Style = 'normal' | 'bold' | 'italic';

export function pdfText(
  doc: jsPDF,
  text: string | string[],
  x: number,
  y: number,
  look: { size: number; style?: Style; color: Rgb; align?: 'left' | 'right' },
): void {
  doc.setFont('helvetica', look.style ?? 'normal');
  doc.setFontSize(look.size);
  doc.setTextColor(...look.color);
  const safe = Array.isArray(text) ? text.map(pdfSafe) : pdfSafe(text);
  doc.text(safe, x, y, look.align === 'right' ? { align: 'right' } : undefined);
}

export const norwegianLongDate = (d: Date) =>
  new Intl.DateTimeFormat('nb-NO', { day: 'numeric', month: 'long', year: 'numeric' }).format(d);

/** Band, brand, title, date, user and period lines; answers where the content starts. */
export function pdfHeader(
  doc: jsPDF,
  h: { title: string; user: ReportUser; periodLine: string; now?: Date },
): { pageWidth: number; margin: number; y: number } {
  const pageWidth = doc.internal.pageSize.getWidth();
  // Numbers would be cut to two decimals (181, 217); text keeps the exact colour.
  const [r, g, b] = REPORT_ACCENT_RGB.map((c) => (c / 255).toFixed(5));
  (doc.setFillColor as (r: string, g: string, b: string) => jsPDF)(r!, g!, b!);
  doc.rect(0, 0, pageWidth, 64, 'F');
  pdfText(doc, BRAND, MARGIN, 36, { size: 20, style: 'bold', color: WHITE });
  pdfText(doc, h.title, MARGIN, 52, { size: 11, color: WHITE });
  pdfText(doc, norwegianLongDate(h.now ?? new Date()), pageWidth - MARGIN, 52, { size: 9, color: WHITE, align: 'right' });
  pdfText(doc, h.user.userName || h.user.userEmail, MARGIN, 96, { size: 10, style: 'bold', color: REPORT_TEXT_RGB });
  pdfText(doc, h.periodLine, MARGIN, 110, { size: 9, color: REPORT_MUTED_RGB });
  return { pageWidth, margin: MARGIN, y: FIRST_CONTENT_Y };
}

/** The title in upper case; answers the line where the section's content starts. */
export function pdfSectionTitle(doc: jsPDF, title: string, y: number, below = 12): number {
  pdfText(doc, title.toUpperCase(), MARGIN, y, { size: 11, style: 'bold', color: REPORT_ACCENT_RGB });
  return y + below;
}

/** Wrapped body text, 12 points a line; answers the line after the last one. */
export function pdfParagraph(doc: jsPDF, text: string, y: number): number {
  doc.setFont('helvetica', 'normal');
  doc.setFontSize(9);
  const lines = doc.splitTextToSize(pdfSafe(text), doc.internal.pageSize.getWidth() - 2 * MARGIN) as string[];
  lines.forEach((line, i) => pdfText(doc, line, MARGIN, y + i * 12, { size: 9, color: REPORT_TEXT_RGB }));
  return y + lines.length * 12;
}

const safeCells = (data: CellHookData) => {
  data.cell.text = data.cell.text.map(pdfSafe);
};

function drawTable(doc: jsPDF, options: UserOptions): number {
  autoTable(doc, {
    // Continued pages start below the top margin, not under a band.
    margin: { left: MARGIN, right: MARGIN, top: MARGIN, bottom: 48 },
    didParseCell: safeCells,
    ...options,
  });
  return (doc as jsPDF & { lastAutoTable: { finalY: number } }).lastAutoTable.finalY;
}

/** Label and value rows; answers the table's end. */
export function keyFiguresTable(doc: jsPDF, y: number, rows: [string, string][], firstColumn: number): number {
  return drawTable(doc, {
    startY: y,
    theme: 'plain',
    body: rows,
    styles: { font: 'helvetica', fontSize: 10, cellPadding: 6, textColor: REPORT_TEXT_RGB, overflow: 'linebreak' },
    columnStyles: { 0: { cellWidth: firstColumn, fontStyle: 'bold' }, 1: { halign: 'right' } },
  });
}

export interface DataTable {
  head: string[];
  body: string[][];
  widths: Record<number, number>;
  /** Columns written right-aligned. */
  numeric: number[];
  muted?: number[];
  fontSize?: number;
  padding?: number;
}

/** A striped table with an accent head row; answers the table's end. */
export function dataTable(doc: jsPDF, y: number, t: DataTable): number {
  const columnStyles: UserOptions['columnStyles'] = {};
  t.head.forEach((_, i) => {
    columnStyles[i] = {
      ...(t.widths[i] !== undefined ? { cellWidth: t.widths[i] } : {}),
      ...(t.numeric.includes(i) ? { halign: 'right' } : {}),
      ...(t.muted?.includes(i) ? { textColor: REPORT_MUTED_RGB } : {}),
    };
  });
  return drawTable(doc, {
    didParseCell: (data) => {
      safeCells(data);
      // Column styles reach the body only; number heads line up with their figures.
      if (data.section === 'head' && t.numeric.includes(data.column.index)) data.cell.styles.halign = 'right';
    },
    startY: y,
    theme: 'striped',
    head: [t.head],
    body: t.body,
    styles: { font: 'helvetica', fontSize: t.fontSize ?? 9, cellPadding: t.padding ?? 6, textColor: REPORT_TEXT_RGB, overflow: 'linebreak' },
    headStyles: { fillColor: REPORT_ACCENT_RGB, textColor: WHITE, fontStyle: 'bold' },
    columnStyles,
  });
}

/** Writes the footer on every page and answers the file's bytes. */
export function pdfFooter(doc: jsPDF, t: Translate): Uint8Array {
  const count = doc.getNumberOfPages();
  const width = doc.internal.pageSize.getWidth();
  const y = doc.internal.pageSize.getHeight() - 24;
  for (let page = 1; page <= count; page++) {
    doc.setPage(page);
    pdfText(doc, t('reports.klima.poweredBy'), MARGIN, y, { size: 8, color: REPORT_MUTED_RGB });
    const pageText = `${t('reports.klima.pageLabel')} ${page} ${t('reports.klima.of')} ${count}`;
    pdfText(doc, pageText, width - MARGIN, y, { size: 8, color: REPORT_MUTED_RGB, align: 'right' });
  }
  return new Uint8Array(doc.output('arraybuffer'));
}
