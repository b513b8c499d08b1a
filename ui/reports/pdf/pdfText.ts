// The standard Helvetica of a PDF writes only the WinAnsi characters; anything
// else would come out as unrelated glyphs, so it is spelled out first.

const WIN_ANSI_EXTRA = new Set('€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ');

const REPLACEMENTS: Record<string, string> = {
  '\u2212': '-',
  '\u2010': '-',
  '\u2011': '-',
  '\u2009': ' ',
  '\u200a': ' ',
  '\u202f': '\u00a0',
  '\u2007': '\u00a0',
  '✓': 'v',
  '✔': 'v',
  '✗': 'x',
  '→': '->',
  '←': '<-',
  '↔': '<->',
  '⇒': '=>',
  '↑': '^',
  '↓': 'v',
  '≈': '~',
  '≤': '<=',
  '≥': '>=',
};

const SUBSCRIPT_ZERO = 0x2080;
const SUPERSCRIPT_DIGITS = '⁰¹²³⁴⁵⁶⁷⁸⁹';

function printable(ch: string): string {
  const code = ch.codePointAt(0)!;
  if (code === 0x0a || (code >= 0x20 && code < 0x7f) || (code >= 0xa0 && code <= 0xff)) return ch;
  if (WIN_ANSI_EXTRA.has(ch)) return ch;
  const replaced = REPLACEMENTS[ch];
  if (replaced !== undefined) return replaced;
  if (code >= SUBSCRIPT_ZERO && code <= SUBSCRIPT_ZERO + 9) return String(code - SUBSCRIPT_ZERO);
  const sup = SUPERSCRIPT_DIGITS.indexOf(ch);
  if (sup >= 0) return String(sup);
  if (code === 0x09) return ' ';
  return '?';
}

/** The text as the standard PDF fonts can print it (CO₂ → CO2, − → -, ✓ → v, → → ->). */
export function pdfSafe(text: string): string {
  let out = '';
  for (const ch of text) out += printable(ch);
  return out;
}
