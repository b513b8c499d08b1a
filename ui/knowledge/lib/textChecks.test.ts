import { describe, expect, it } from 'vitest';
import { fileNameOf, isPdfName, looksBinary } from './fileText';
import { htmlToText, isTextualContentType } from './webText';

describe('isTextualContentType', () => {
  it.each([
    [undefined, true],
    ['text/html; charset=utf-8', true],
    ['Application/JSON; charset=UTF-8', true],
    ['application/xhtml+xml', true],
    ['application/xml', true],
    ['image/png', false],
    ['application/pdf', false],
    ['', false],
  ])('%s → %s', (type, ok) => expect(isTextualContentType(type)).toBe(ok));
});

describe('htmlToText', () => {
  it.each([
    ['<p>a</p><p>b</p>', 'a b'],
    ['x<SCRIPT type="t">var a = "<b>";\n</script>y<style>\np{}</style>z', 'xyz'],
    ['<script>1</script>keep<script>2</script>', 'keep'],
    ['&amp;lt;b&amp;gt;', '<b>'],
    ['a&nbsp;&nbsp;b &#39; &quot;', 'a b &#39; &quot;'],
    ['  \n\t ', ''],
  ])('%j → %j', (html, text) => expect(htmlToText(html)).toBe(text));
});

describe('looksBinary', () => {
  const mixed = (bad: string, count: number, total: number) => bad.repeat(count) + 'a'.repeat(total - count);
  it.each([
    ['', false],
    ['plain\ttext\r\n\f\v', false],
    [mixed('\u0001', 10, 1000), false],
    [mixed('\u0001', 11, 1000), true],
    [mixed('\u001f', 11, 1000), true],
    [mixed('\u000e', 11, 1000), true],
    [mixed('\ufffd', 5, 1000), false],
    [mixed('\ufffd', 6, 1000), true],
    [mixed('\u007f', 500, 1000), false],
  ])('case %#', (text, binary) => expect(looksBinary(text)).toBe(binary));
});

describe('file names', () => {
  it.each([
    ['/home/u/notes.md', 'notes.md', false],
    ['C:\\docs\\Report.PDF', 'Report.PDF', true],
    ['plain.pdf.txt', 'plain.pdf.txt', false],
  ])('%s', (path, name, pdf) => {
    expect(fileNameOf(path)).toBe(name);
    expect(isPdfName(name)).toBe(pdf);
  });
});
