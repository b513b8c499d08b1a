import { describe, expect, it } from 'vitest';
import { parseInline, parseMarkup, type BlockNode } from './markup';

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
