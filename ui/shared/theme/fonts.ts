// The two font families come from the public web-font service. The machine
// may be offline, so nothing waits for them: the stylesheet starts as a
// print sheet (which never holds up rendering) and turns on once it has
// loaded; until then, or for good, the system fallbacks of styles.css show.
import { PRODUCT } from '../../bridge/product';

export const FONT_STYLESHEET_URL =
  `https://${PRODUCT.fontStylesheetHost}/css2` +
  '?family=Inter:wght@300;400;500;600;700&family=JetBrains+Mono:wght@400;500&display=swap';

function link(attributes: Record<string, string>): HTMLLinkElement {
  const element = document.createElement('link');
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
  document.head.appendChild(element);
  return element;
}

export function loadWebFonts(): void {
  if (document.head.querySelector('link[data-tvk-fonts]')) return;
  link({ rel: 'preconnect', href: `https://${PRODUCT.fontStylesheetHost}` });
  link({ rel: 'preconnect', href: `https://${PRODUCT.fontFileHost}`, crossorigin: '' });
  const sheet = link({ rel: 'stylesheet', href: FONT_STYLESHEET_URL, media: 'print', 'data-tvk-fonts': '' });
  sheet.addEventListener('load', () => (sheet.media = 'all'), { once: true });
}
