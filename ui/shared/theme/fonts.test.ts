import { expect, it } from 'vitest';
import { FONT_STYLESHEET_URL, loadWebFonts } from './fonts';

it('adds the font stylesheet so that nothing waits for it, and turns it on once it has loaded', () => {
  loadWebFonts();
  loadWebFonts();
  const sheets = [...document.head.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"]')].filter((l) => l.href === FONT_STYLESHEET_URL);
  expect(sheets).toHaveLength(1);
  expect(FONT_STYLESHEET_URL).toBe(
    'https://fonts.googleapis.com/css2?family=Inter:wght@300;400;500;600;700&family=JetBrains+Mono:wght@400;500&display=swap',
  );
  const sheet = sheets[0]!;
  expect(sheet.media).toBe('print');
  sheet.dispatchEvent(new Event('load'));
  expect(sheet.media).toBe('all');
  expect([...document.head.querySelectorAll('link[rel="preconnect"]')].map((l) => l.getAttribute('href'))).toEqual([
    'https://fonts.googleapis.com',
    'https://fonts.gstatic.com',
  ]);
});
