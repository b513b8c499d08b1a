import { readFileSync } from 'node:fs';
import { renderToStaticMarkup } from 'react-dom/server';
import { beforeEach, describe, expect, it } from 'vitest';
import { LoadingScreen } from '../../shared/components/LoadingScreen';
import { PRODUCT } from '../../bridge/product';
import { SETTINGS_STORAGE_KEY } from '../../data/settings/settingsStore';

const read = (path: string) => readFileSync(new URL(path, import.meta.url), 'utf8');

describe('the loading screen drawn before any module runs', () => {
  it('is the markup of the app’s own loading screen, so the first render takes it over without changing it', () => {
    const html = read('../../index.html');
    const start = html.indexOf('<div id="root">') + '<div id="root">'.length;
    const end = html.lastIndexOf('</div>', html.indexOf('<script type="module"'));
    const staticMarkup = html.slice(start, end).replace('%TVK_PRODUCT_INITIAL%', PRODUCT.productName.charAt(0));
    expect(staticMarkup).toBe(renderToStaticMarkup(<LoadingScreen />));
  });
});

describe('the theme script that runs before the first paint', () => {
  const script = read('./public/theme-first.js');
  beforeEach(() => {
    localStorage.clear();
    document.documentElement.className = 'dark';
  });

  it.each([
    ['light theme stored', JSON.stringify({ state: { theme: 'light' }, version: 5 }), false],
    ['dark theme stored', JSON.stringify({ state: { theme: 'dark' }, version: 5 }), true],
    ['nothing stored', null, true],
    ['a record without a theme', JSON.stringify({ state: {}, version: 5 }), true],
    ['unreadable text', '{not json', true],
    ['JSON that is not a record', '42', true],
  ])('%s: dark class %s', (_, stored, dark) => {
    if (stored !== null) localStorage.setItem(SETTINGS_STORAGE_KEY, stored);
    new Function(script)();
    expect(document.documentElement.classList.contains('dark')).toBe(dark);
  });
});
