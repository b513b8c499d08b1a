import { describe, expect, it } from 'vitest';
import { stripOrvexTags } from './stripOrvexTags';

describe('stripOrvexTags', () => {
  it.each([
    ['leading marker lines go', '[CTX] ctx info\n[ROUTE] gpt\nHello there', 'Hello there'],
    ['indented by blanks', 'A\n   [MEMORY] 12kb\nB', 'A\nB'],
    ['indented by a tab', 'A\n\t[RECALL] x\nB', 'A\nB'],
    ['every marker', '[FACTS] f\n[CACHE] hit\n[CTX]\nok', 'ok'],
    ['marker mid-line stays', 'see [CTX] here', 'see [CTX] here'],
    ['lower case is not a marker', '[ctx] keep', '[ctx] keep'],
    ['last line without line feed', 'Answer\n[ROUTE] r', 'Answer'],
    ['five line feeds become two', 'a\n\n\n\n\nb', 'a\n\nb'],
    ['two line feeds stay', 'a\n\nb', 'a\n\nb'],
    ['blank lines at both ends go', '\n\n  text  \n\n', 'text'],
    ['removal joining blank runs is collapsed', 'a\n\n[CTX] x\n\nb', 'a\n\nb'],
    ['empty text', '', ''],
  ])('%s', (_name, input, expected) => {
    expect(stripOrvexTags(input)).toBe(expected);
  });
});
