// Small PDF files for the knowledge-base tests and benchmark: pages of text
// in a standard font, or a page that holds only an image (a scan).

function assemble(objects) {
  let out = '%PDF-1.4\n';
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(Buffer.byteLength(out, 'latin1'));
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = Buffer.byteLength(out, 'latin1');
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const o of offsets) out += `${String(o).padStart(10, '0')} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

const escape = (s) => s.replace(/[\\()]/g, (c) => `\\${c}`);
const stream = (content) => `<< /Length ${Buffer.byteLength(content, 'latin1')} >>\nstream\n${content}\nendstream`;

/** One page per entry of `pages`, each entry a list of text lines. */
export function textPdf(pages) {
  const objects = ['<< /Type /Catalog /Pages 2 0 R >>', '', '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>'];
  const kids = [];
  for (const lines of pages) {
    const body = lines.map((l, i) => `BT /F1 10 Tf 40 ${800 - i * 12} Td (${escape(l)}) Tj ET`).join('\n');
    objects.push(stream(body));
    const contents = objects.length;
    objects.push(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents ${contents} 0 R >>`);
    kids.push(`${objects.length} 0 R`);
  }
  objects[1] = `<< /Type /Pages /Kids [${kids.join(' ')}] /Count ${kids.length} >>`;
  return assemble(objects);
}

/** A page that shows a grey image and has no text. */
export function scannedPdf() {
  const pixels = 'ffffff00ffffff00';
  return assemble([
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im1 4 0 R >> >> /Contents 5 0 R >>',
    `<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /ASCIIHexDecode /Length ${pixels.length * 2 + 1} >>\nstream\n${pixels}${pixels}>\nendstream`,
    stream('q 500 0 0 700 40 60 cm /Im1 Do Q'),
  ]);
}

/** `count` pages of numbered lines ("Page 7 line 3 …"). */
export function numberedPdf(count, linesPerPage = 40) {
  const pages = [];
  for (let p = 1; p <= count; p++) {
    const lines = [];
    for (let l = 1; l <= linesPerPage; l++) lines.push(`Page ${p} line ${l} of the numbered test document.`);
    pages.push(lines);
  }
  return textPdf(pages);
}
