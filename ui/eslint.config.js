// Lint holds the page's layers to one direction, keeps imports free of cycles
// and regular expressions free of super-linear backtracking (answers and
// pasted text can be megabytes long); nothing else, so it stays fast and quiet.
//
// Floor to roof: bridge -> shared -> data -> models -> features -> frame.
// A layer imports only itself and the layers below it; a feature (any other
// top-level folder: chat, account, billing…) imports only itself and the
// layers below, never another feature. Tests may import anything.
import tseslint from 'typescript-eslint';
import boundaries from 'eslint-plugin-boundaries';
import { importX } from 'eslint-plugin-import-x';
import regexp from 'eslint-plugin-regexp';

const LAYERS = ['bridge', 'shared', 'data', 'models'];

// lint-fixtures/<layer>/… is classified as <layer>/…, so the fixture check
// proves the rule rejects what it must.
const layer = (name) => ({ type: name, pattern: [`${name}/**`, `lint-fixtures/${name}/**`], partialMatch: false });

const below = (name) => LAYERS.slice(0, LAYERS.indexOf(name) + 1);

export default [
  { ignores: ['node_modules/', 'dist/', 'dist-e2e/', 'lint-fixtures/', 'scripts/'] },
  {
    files: ['**/*.{ts,tsx}'],
    languageOptions: { parser: tseslint.parser, parserOptions: { ecmaFeatures: { jsx: true } } },
    plugins: { boundaries, 'import-x': importX, regexp },
    settings: {
      'import/resolver': { node: { extensions: ['.ts', '.tsx', '.js', '.json'] } },
      'import-x/resolver': { node: { extensions: ['.ts', '.tsx', '.js', '.json'] } },
      'import-x/extensions': ['.ts', '.tsx'],
      'import-x/parsers': { '@typescript-eslint/parser': ['.ts', '.tsx'] },
      'boundaries/elements': [
        ...LAYERS.map(layer),
        layer('frame'),
        layer('test'),
        { type: 'feature', pattern: ['lint-fixtures/*/**', '*/**'], partialMatch: false, capture: ['name'] },
      ],
    },
    rules: {
      'regexp/no-super-linear-backtracking': 'error',
      'regexp/no-super-linear-move': 'error',
      'import-x/no-cycle': ['error', { ignoreExternal: true }],
      'boundaries/dependencies': [
        'error',
        {
          default: 'disallow',
          policies: [
            ...LAYERS.map((name) => ({
              from: { element: { type: name } },
              allow: { to: { element: { types: { anyOf: below(name) } } } },
            })),
            {
              from: { element: { type: 'feature' } },
              allow: {
                to: [
                  { element: { types: { anyOf: LAYERS } } },
                  { element: { type: 'feature', captured: { name: '{{ from.element.captured.name }}' } } },
                ],
              },
            },
            {
              from: { element: { type: 'frame' } },
              allow: { to: { element: { types: { anyOf: [...LAYERS, 'feature', 'frame'] } } } },
            },
            { allow: { to: { module: { origin: ['external', 'core'] } } } },
          ],
        },
      ],
    },
  },
  {
    // Tests and their helpers reach into any layer.
    files: ['**/*.test.{ts,tsx}', 'test/**'],
    rules: { 'boundaries/dependencies': 'off' },
  },
];
