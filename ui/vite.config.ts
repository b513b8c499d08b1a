/// <reference types="vitest/config" />
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { resolve } from 'node:path';
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

const uiDir = fileURLToPath(new URL('.', import.meta.url));

const PRODUCT_KEYS = [
  'productName',
  'version',
  'identifier',
  'packageName',
  'description',
  'webHost',
  'wwwHost',
  'apiHost',
  'fontStylesheetHost',
  'fontFileHost',
] as const;

// product.json is shared with the host's build; TVK_PRODUCT_JSON points a
// build at another copy (relative paths are taken from the working directory).
function loadProduct(): Record<(typeof PRODUCT_KEYS)[number], string> {
  const file = process.env.TVK_PRODUCT_JSON
    ? resolve(process.env.TVK_PRODUCT_JSON)
    : resolve(uiDir, '../product.json');
  const raw = JSON.parse(readFileSync(file, 'utf8')) as Record<string, unknown>;
  const product = {} as Record<(typeof PRODUCT_KEYS)[number], string>;
  for (const key of PRODUCT_KEYS) {
    const value = raw[key];
    if (typeof value !== 'string' || value === '') {
      throw new Error(`${file}: "${key}" must be a non-empty string`);
    }
    product[key] = value;
  }
  return product;
}

const escapeHtml = (s: string) =>
  s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

function productTitle(name: string): Plugin {
  return {
    name: 'tvk-product-title',
    transformIndexHtml: (html) =>
      html
        .replaceAll('%TVK_PRODUCT_NAME%', escapeHtml(name))
        .replaceAll('%TVK_PRODUCT_INITIAL%', escapeHtml(name.charAt(0))),
  };
}

const THEME_FIRST = '<script src="/theme-first.js"></script>';

/**
 * Orders the start page's tags for its first paint.
 *
 * The theme script goes after the bundle's tags. Ahead of them it blocks the
 * parser, the preload scanner fetches the bundle meanwhile, and the engine
 * does not reuse those fetches for the page's own scheme: every start read
 * the bundle twice. After them it still runs before the first paint.
 *
 * The style sheet goes before the module script. The host hands files to the
 * engine one after another, and the first paint waits for the style sheet, so
 * asked for after the large script it came only once most of the script had.
 */
function startTagsOrder(): Plugin {
  return {
    name: 'tvk-start-tags-order',
    transformIndexHtml: {
      order: 'post',
      handler: (html) => {
        const lines = html.split('\n');
        const theme = lines.findIndex((l) => l.includes(THEME_FIRST));
        if (theme < 0) throw new Error(`index.html: ${THEME_FIRST} is missing`);
        lines.splice(theme, 1);
        lines.splice(lines.findIndex((l) => l.includes('</head>')), 0, `    ${THEME_FIRST}`);
        const sheet = lines.findIndex((l) => l.includes('<link rel="stylesheet"'));
        const script = lines.findIndex((l) => l.includes('<script type="module"'));
        // The development server's page has no built style sheet.
        if (sheet > script && script >= 0) lines.splice(script, 0, ...lines.splice(sheet, 1));
        return lines.join('\n');
      },
    },
  };
}

const product = loadProduct();

export default defineConfig({
  root: uiDir,
  base: '/',
  // Files served as they are, from the site's root: the theme script that
  // runs before the first paint.
  publicDir: 'frame/startup/public',
  plugins: [react(), tailwindcss(), productTitle(product.productName), startTagsOrder()],
  define: {
    __TVK_PRODUCT__: JSON.stringify(product),
  },
  server: {
    // The host's development build loads the page from here.
    host: '127.0.0.1',
    port: 1420,
    strictPort: true,
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    sourcemap: false,
    // The polyfill is an inline script, which the page's policy (script-src 'self') blocks.
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['test/setup.ts'],
    testTimeout: 20000,
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**', 'dist-e2e/**', 'lint-fixtures/**'],
  },
});
