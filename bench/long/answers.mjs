// The long answers of the benchmark, the same in every run, and adversarial
// texts aimed at each construct of the message markup.
const WORDS = (
  'the answer takes each step in turn and checks the result against the figures given before it moves on ' +
  'so that a reader can follow where every number comes from and why the method holds for larger inputs too'
).split(' ');

function prose(i, words) {
  let s = '';
  for (let w = 0; w < words; w++) s += (w ? ' ' : '') + WORDS[(i * 7 + w * 3) % WORDS.length];
  return s[0].toUpperCase() + s.slice(1) + '.';
}

function fill(target, next) {
  const parts = [];
  let length = 0;
  for (let i = 0; length < target; i++) {
    const part = next(i);
    parts.push(part);
    length += part.length;
  }
  return parts.join('').slice(0, target);
}

/** About 1 MB of plain paragraphs. */
const plain = () => fill(1 << 20, (i) => `${prose(i, 12)} ${prose(i + 1, 18)} ${prose(i + 2, 15)} ${prose(i + 3, 20)}\n\n`);

/** A 200 KB code block between a line of text before and after. */
const codeBlock = () =>
  'Here is the whole module:\n\n```python\n' +
  fill(200 * 1024, (i) => (i % 9 === 8 ? '\n' : `    total_${i} = compute(values[${i}], scale=${i % 17}) + offset  # step ${i}\n`)) +
  '\n```\n\nThat is the module.';

/** 2,000 inline formulas, twenty to a paragraph. */
const formulas = () => {
  const paragraphs = [];
  for (let p = 0; p < 100; p++) {
    const sentences = [];
    for (let k = 0; k < 20; k++) {
      const n = p * 20 + k;
      sentences.push(`Term ${n} is \\(a_{${n}}^{2} + \\frac{b_{${n}}}{${(n % 9) + 2}}\\) here.`);
    }
    paragraphs.push(sentences.join(' '));
  }
  return paragraphs.join('\n\n');
};

/** 60 KB after a fence that never closes. */
const openFence = () =>
  'Start of the script:\n\n```js\n' + fill(60 * 1024, (i) => (i % 7 === 6 ? '\n' : `const value${i} = read(${i}) * factor + ${i % 13};\n`));

export const answers = () => [
  { name: '1 MB plain text', text: plain() },
  { name: '200 KB code block', text: codeBlock() },
  { name: '2,000 inline formulas', text: formulas() },
  { name: '60 KB unclosed fence', text: openFence() },
];

const N = 100000;
/** 100,000 characters per construct, each built to make a backtracking parser scan the rest of the text from every start. */
export const adversarial = () => [
  { name: 'heading with trailing blanks', text: '# a' + ' '.repeat(N) + 'b' },
  { name: 'heading line ending in CR', text: '# ' + ' '.repeat(N) + '\r' },
  { name: 'fence never closed', text: '```' + 'a'.repeat(N) },
  { name: '\\[ never closed', text: '\\[ '.repeat(N / 3) },
  { name: '\\( never closed', text: '\\( '.repeat(N / 3) },
  { name: 'blank lines', text: 'a' + '\n \n'.repeat(N / 3) + 'b' },
];
