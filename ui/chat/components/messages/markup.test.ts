import { describe, expect, it } from 'vitest';
import { parseInline, parseMarkup, parseMarkupLive, type BlockNode, type InlineNode, type MarkupParse } from './markup';

const prose = (text: string): BlockNode => ({ kind: 'prose', inline: [{ kind: 'text', text }] });

describe('parseMarkup', () => {
  const cases: [string, string, BlockNode[]][] = [
    ['plain text keeps its line breaks', 'a\nb', [prose('a\nb')]],
    ['level-2 heading drops trailing hashes', '## Title ##', [{ kind: 'heading', level: 2, text: 'Title' }]],
    ['seven hashes are prose', '####### x', [prose('####### x')]],
    ['hashes without a blank are prose', '#tag', [prose('#tag')]],
    [
      'display math between double dollars on its own line',
      'Before\n$$x^2$$\nafter',
      [prose('Before'), { kind: 'displayMath', tex: 'x^2' }, prose('after')],
    ],
    ['display math between \\[ \\] spanning lines', '\\[a\n+b\\]', [{ kind: 'displayMath', tex: 'a\n+b' }]],
    [
      'code block with info string, trailing white space dropped',
      '```ts\nconst a = 1;  \n\n```',
      [{ kind: 'code', info: 'ts', body: 'const a = 1;' }],
    ],
    ['code block without info string', '```\nx\n```', [{ kind: 'code', info: '', body: 'x' }]],
    ['tool block', '```tool:search:error\nnot json\n```', [{ kind: 'tool', info: 'tool:search:error', body: 'not json\n' }]],
    ['an unclosed fence is prose', '```js\nlet a', [prose('```js\nlet a')]],
    ['math inside a code block stays code', '```\n$$x$$\n```', [{ kind: 'code', info: '', body: '$$x$$' }]],
  ];
  it.each(cases)('%s', (_, text, expected) => {
    expect(parseMarkup(text)).toEqual(expected);
  });
});

describe('parseInline', () => {
  it.each([
    ['bold', 'a **b** c', [{ kind: 'text', text: 'a ' }, { kind: 'bold', text: 'b' }, { kind: 'text', text: ' c' }]],
    ['inline math inside a sentence', 'so \\(x+1\\) holds', [{ kind: 'text', text: 'so ' }, { kind: 'math', tex: 'x+1' }, { kind: 'text', text: ' holds' }]],
    ['asterisk inside is not bold', '**a*b**', [{ kind: 'text', text: '**a*b**' }]],
  ] as const)('%s', (_, text, expected) => {
    expect(parseInline(text)).toEqual(expected);
  });
});

describe('parseMarkup edge cases', () => {
  const p = (...inline: InlineNode[]): BlockNode => ({ kind: 'prose', inline });
  const t = (text: string): InlineNode => ({ kind: 'text', text });
  const cases: [string, string, BlockNode[]][] = [
    ['paragraphs become blocks that keep their blank lines', 'a\n\n\nb\nc', [prose('a\n\n\n'), prose('b\nc')]],
    ['bold spanning a blank line stays one block', '**a\n\nb** c', [p({ kind: 'bold', text: 'a\n\nb' }, t(' c'))]],
    ['a fence closed on its opening line takes the last closer there', '```a```b```', [{ kind: 'code', info: 'a```b', body: '' }]],
    ['six backticks are an empty block', '``````', [{ kind: 'code', info: '', body: '' }]],
    ['a closer below wins over one on the opening line', '```a```\nx\n```', [{ kind: 'code', info: 'a```', body: 'x' }]],
    ['an unclosed $$ leaves later \\[ \\] math alone', '$$a \\[x\\]', [prose('$$a '), { kind: 'displayMath', tex: 'x' }]],
    ['$$ needs one character between', '$$$$x$$', [{ kind: 'displayMath', tex: '$$x' }]],
    ['a heading line with a carriage return is prose', '# T\r', [prose('# T\r')]],
    ['a heading trims trailing blanks and hashes', '### A # \t#  ', [{ kind: 'heading', level: 3, text: 'A' }]],
    ['a heading of hashes only is prose', '## ##', [prose('## ##')]],
    ['blank lines at the edges of a run are dropped', '\n \n# H\n\n x\n\n', [{ kind: 'heading', level: 1, text: 'H' }, prose(' x')]],
  ];
  it.each(cases)('%s', (_, text, expected) => {
    expect(parseMarkup(text)).toEqual(expected);
  });

  it('bold needs no star inside and a closer after at least one character', () => {
    expect(parseInline('***a** ****')).toEqual([t('*'), { kind: 'bold', text: 'a' }, t(' ****')]);
  });
});

describe('parseMarkupLive', () => {
  const texts = [
    'Intro **bold**\n\nSecond para with \\(x\\) and more\n\n## Head\ntext\n\n```ts\ncode\n\nmore\n```\nafter\n\n$$y$$\n\nend',
    'a\n\n#tag\n\n# real\n\n$$open\n\nlater $$ close\n\n**bold\n\nacross** x\n\n\\(m\n\nn\\)',
    '```a```\nthen\n\nmore\n```\n\n\\[q\\]\n\n`x`\n\ntail',
    'p\n\n\\\\[not math\n\n***\n\n* one\n\n## ##\n\nz\r\n\r\nw',
  ];
  it.each(texts.map((text, i) => [i, text] as const))('streamed text %i parses as the whole text at every step', (_, text) => {
    for (const step of [1, 3, 7]) {
      let state: MarkupParse | null = null;
      for (let n = step; ; n = Math.min(text.length, n + step)) {
        state = parseMarkupLive(state, text.slice(0, n));
        expect(state.blocks).toEqual(parseMarkup(text.slice(0, n)));
        if (n === text.length) break;
      }
    }
  });

  it('reuses the settled blocks of the previous parse', () => {
    const first = parseMarkupLive(null, 'one\n\ntwo\n\nthr');
    const next = parseMarkupLive(first, 'one\n\ntwo\n\nthree');
    expect(first.settled).toBeGreaterThan(0);
    expect(next.blocks[0]).toBe(first.blocks[0]);
    // A text that was edited, not appended to, is parsed afresh.
    expect(parseMarkupLive(next, 'ONE\n\ntwo').blocks).toEqual(parseMarkup('ONE\n\ntwo'));
  });
});
