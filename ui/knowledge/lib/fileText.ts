// Checks on the text of an imported file.

export const FILE_TEXT_LIMIT = 5_242_880;

/** More than 1 % control characters (outside tab, line breaks, form feed) or more than 0.5 % U+FFFD. */
export function looksBinary(text: string): boolean {
  if (text.length === 0) return false;
  let control = 0;
  let replacement = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c <= 0x08 || (c >= 0x0e && c <= 0x1f)) control++;
    else if (c === 0xfffd) replacement++;
  }
  return control / text.length > 0.01 || replacement / text.length > 0.005;
}

/** The last segment after "/" or "\". */
export const fileNameOf = (path: string): string => path.split(/[/\\]/).pop() ?? path;

export const isPdfName = (name: string): boolean => name.toLowerCase().endsWith('.pdf');
