import { act, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { fill, t, translate, useI18n } from './i18n';

describe('translate', () => {
  it.each([
    ['en', 'menu.file', 'File'],
    ['nb', 'menu.file', 'Fil'],
    ['en', 'reports.klima.title', 'Climate Report (CSRD / ESRS E1)'],
    ['en', 'logs.audit.categories.export', 'Export'],
    // Whatever does not end on a text comes back as the key.
    ['en', 'menu', 'menu'],
    ['en', 'reports.klima', 'reports.klima'],
    ['en', 'menu.noSuchKey', 'menu.noSuchKey'],
    ['en', 'menu.file.more', 'menu.file.more'],
    ['en', 'noSuchNamespace.file', 'noSuchNamespace.file'],
    ['en', 'Menu.file', 'Menu.file'],
    ['en', 'menu.File', 'menu.File'],
    ['en', ' menu.file', ' menu.file'],
    ['en', 'menu..file', 'menu..file'],
    ['en', '', ''],
    // Inherited members are not entries.
    ['en', 'toString', 'toString'],
    ['en', 'menu.toString', 'menu.toString'],
    ['en', 'menu.hasOwnProperty', 'menu.hasOwnProperty'],
    ['en', 'menu.file.length', 'menu.file.length'],
    ['en', '__proto__.x', '__proto__.x'],
    ['en', 'menu.__proto__', 'menu.__proto__'],
    ['en', 'constructor.name', 'constructor.name'],
    // No fallback to the other language.
    ['de', 'menu.file', 'menu.file'],
    ['EN', 'menu.file', 'menu.file'],
    ['', 'menu.file', 'menu.file'],
    ['__proto__', 'menu.file', 'menu.file'],
    ['toString', 'menu.file', 'menu.file'],
  ])('%s: %j → %j', (language, key, expected) => {
    expect(translate(language, key)).toBe(expected);
  });
});

function Probe({ k }: { k: string }) {
  const { t: lookup, language } = useI18n();
  return <p data-testid="probe">{`${language}:${lookup(k)}`}</p>;
}

describe('fill', () => {
  it.each([
    ['Saving response to ${path}…', '${path}', '/home/me/$&/a.md', 'Saving response to /home/me/$&/a.md…'],
    ['Could not save response: ${error}', '${error}', "denied $$ $' $1", "Could not save response: denied $$ $' $1"],
    ['Try again in {seconds}s.', '{seconds}', '30', 'Try again in 30s.'],
    ['{n} and {n}', '{n}', '1', '1 and {n}'], // the first occurrence only
  ])('%s', (text, placeholder, value, filled) => expect(fill(text, placeholder, value)).toBe(filled));
});

describe('current language', () => {
  afterEach(() => useSettingsStore.getState().setLanguage('en'));

  it('t follows the settings store', () => {
    expect(t('menu.file')).toBe('File');
    useSettingsStore.getState().setLanguage('nb');
    expect(t('menu.file')).toBe('Fil');
  });

  it('a mounted view shows the new language without remounting', () => {
    render(<Probe k="menu.file" />);
    expect(screen.getByTestId('probe')).toHaveTextContent('en:File');
    act(() => useSettingsStore.getState().setLanguage('nb'));
    expect(screen.getByTestId('probe')).toHaveTextContent('nb:Fil');
  });
});
