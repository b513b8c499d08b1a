import { useCallback } from 'react';
import { useDisplayPrefs } from '../display/displayPrefs';
import { TRANSLATIONS } from './translations';

const hasOwn = (node: object, name: string) => Object.prototype.hasOwnProperty.call(node, name);

// Only own members count, so inherited names such as `toString` or
// `__proto__` never resolve; anything that does not end on a text shows itself.
export function translate(language: string, key: string): string {
  let node: unknown = TRANSLATIONS;
  for (const segment of [language, ...key.split('.')]) {
    if (typeof node !== 'object' || node === null || !hasOwn(node, segment)) return key;
    node = (node as Record<string, unknown>)[segment];
  }
  return typeof node === 'string' ? node : key;
}

/**
 * Fills the first occurrence of a placeholder ("{n}", "${path}"). The value
 * goes in as it stands: a replacer function keeps "$&" or "$$" in a path or
 * an error text from being read as replacement patterns.
 */
export function fill(text: string, placeholder: string, value: string): string {
  return text.replace(placeholder, () => value);
}

// For code outside React: the language at the moment of the call.
export function t(key: string): string {
  return translate(useDisplayPrefs.getState().language, key);
}

export function useI18n(): { t: (key: string) => string; language: string } {
  const language = useDisplayPrefs((s) => s.language);
  const lookup = useCallback((key: string) => translate(language, key), [language]);
  return { t: lookup, language };
}
