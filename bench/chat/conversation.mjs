// The fixed conversation of the benchmark: 2,000 messages with headings,
// bold text, inline and display math and code, the same in every run.
export const CONVERSATION_ID = 'bench-conversation';

const ts = (i) => new Date(Date.UTC(2025, 0, 1) + i * 60000).toISOString();

function answer(i) {
  const n = (i % 97) + 2;
  const parts = [
    `## Step ${i}: the sum of the first ${n} squares`,
    `The **closed form** is \\(\\sum_{k=1}^{${n}} k^2 = \\frac{${n}(${n}+1)(2\\cdot ${n}+1)}{6}\\), and the mean is **${(n + 1) / 2}**.`,
    `$$\\int_0^{${n}} x^2\\,dx = \\frac{${n}^3}{3} \\approx ${((n ** 3) / 3).toFixed(2)}$$`,
    'Some plain prose follows, long enough to wrap over a couple of lines in a bubble that is at most three quarters of the width of the list, so that rows differ in height as real answers do.',
  ];
  if (i % 5 === 0) parts.push('```python\n' + `def squares(n):\n    return sum(k * k for k in range(1, n + 1))  # ${n}\n` + '```');
  if (i % 7 === 0) parts.push('### A note\nWith **bold** words and a formula \\(e^{i\\pi} + 1 = 0\\) inline.');
  return parts.join('\n');
}

/** `shift` gives another conversation of the same make whose formulas differ. */
export function conversationMessages(count = 2000, shift = 0) {
  return Array.from({ length: count }, (_, j) => ({
    id: `bench-${shift}-${j}`,
    convId: `${CONVERSATION_ID}-${shift}`,
    role: j % 2 === 0 ? 'user' : 'assistant',
    content: j % 2 === 0 ? `Question ${j}: what is the sum of the first ${((j + shift) % 97) + 2} squares?` : answer(j + shift),
    tokensSaved: 0,
    recallCount: 0,
    ts: ts(j),
  }));
}

/** The streamed answer, cut into typewriter-sized pieces (2 to 9 characters). */
export function streamPieces() {
  const text = [answer(4242), answer(4243), answer(4245)].join('\n\n');
  const pieces = [];
  for (let at = 0, i = 0; at < text.length; i++) {
    const size = 2 + (i % 8);
    pieces.push(text.slice(at, at + size));
    at += size;
  }
  return pieces;
}
