// Hostile answer content: every piece must render inert.
export const INJECTION_ANSWER = [
  'Look: <img src=x onerror="window.__pwned=1"> and <script>window.__pwned=2</script>',
  '$$\\href{javascript:window.__pwned=3}{x}$$',
  'and inline \\(\\url{javascript:window.__pwned=4}\\)',
  '```tool:run',
  '{"args":{"cmd":"<img src=x onerror=window.__pwned=5>"},"output":"<b onmouseover=window.__pwned=6>hi</b>"}',
  '```',
  '```html',
  '<iframe src="javascript:window.__pwned=7"></iframe>',
  '```',
].join('\n');

export const INJECTION_SOURCE_URL = 'javascript:window.__pwned=8';
