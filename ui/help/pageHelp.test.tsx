import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router';
import { afterEach, describe, expect, it } from 'vitest';
import { useDisplayPrefs } from '../shared/display/displayPrefs';
import { TRANSLATIONS } from '../shared/i18n/translations';
import { buildMenus, BOUND_ROUTES } from '../frame/layout/menuTable';
import { findPageHelp, matchRoutePattern, renderHelpBody } from './pageHelp';
import { PAGE_HELP_ARTICLES } from './pageHelpArticles';
import { PageHelpDrawer } from './PageHelpDrawer';
import { useF1HelpToggle, usePageHelpStore } from './pageHelpStore';

afterEach(() => {
  usePageHelpStore.setState({ isOpen: false });
  useDisplayPrefs.setState({ language: 'en' });
});

describe('findPageHelp', () => {
  it.each([
    ['/settings/providers/openai', 'Provider detail page'],
    ['/settings/providers', 'Providers'],
    ['/reports/klima', 'Climate report'],
    ['/reports', 'Reports'],
    ['/chat/', 'Chat — your main workspace'],
    ['/Chat', undefined],
    ['/reports/foo', undefined],
    ['/', undefined],
  ])('%s → %s', (path, title) => {
    expect(findPageHelp(path)?.en.title).toBe(title);
  });

  it('a parameter segment matches any one segment, literal ones must be equal', () => {
    expect(matchRoutePattern('/a/:b', '/a/x')).toBe(true);
    expect(matchRoutePattern('/a/:b', '/a/x/y')).toBe(false);
    expect(matchRoutePattern('/a/b', '/a/B')).toBe(false);
  });
});

describe('renderHelpBody', () => {
  it('joins text lines into paragraphs and runs of bullets into one list', () => {
    expect(renderHelpBody('a\nb\n• x\n  • y\nc')).toEqual([
      { kind: 'paragraph', text: 'a\nb' },
      { kind: 'list', items: ['x', 'y'] },
      { kind: 'paragraph', text: 'c' },
    ]);
  });
});

// Sections and tips per route, as the table of records gives them.
const SHAPE: Record<string, [number, number]> = {
  '/onboarding': [3, 2], '/welcome': [3, 0], '/chat': [6, 0], '/dashboard': [3, 0], '/credit-balance': [4, 2],
  '/profile': [4, 0], '/knowledge': [4, 1], '/analytics': [2, 1], '/lab': [3, 0], '/settings': [6, 0],
  '/settings/providers': [3, 0], '/settings/providers/:slug': [3, 0], '/my-api-keys': [3, 1], '/green-ai': [2, 0],
  '/reports': [2, 0], '/reports/klima': [1, 0], '/reports/total': [2, 0], '/reports/models': [2, 0],
  '/reports/orvex': [2, 0], '/reports/compliance': [2, 0], '/logs': [1, 0], '/logs/requests': [2, 0],
  '/logs/audit': [1, 0], '/logs/recall': [1, 0], '/help': [4, 0], '/help/demo': [2, 0], '/quickchat': [3, 0],
};

describe('the page articles', () => {
  it('hold the 27 routes in table order, each in both languages with the same shape', () => {
    expect(PAGE_HELP_ARTICLES.map((r) => r.route)).toEqual(Object.keys(SHAPE));
    for (const record of PAGE_HELP_ARTICLES) {
      const [sections, tips] = SHAPE[record.route] ?? [-1, -1];
      for (const article of [record.en, record.nb]) {
        const where = `${record.route} ${article.title}`;
        expect(article.title, where).not.toBe('');
        expect(article.intro.length, where).toBeGreaterThanOrEqual(100);
        expect(article.intro.length, where).toBeLessThanOrEqual(230);
        expect(article.sections, where).toHaveLength(sections);
        expect(article.tips?.length ?? 0, where).toBe(tips);
        for (const s of article.sections) {
          expect(s.heading, where).not.toBe('');
          expect(s.body.length, `${where}: ${s.heading}`).toBeGreaterThanOrEqual(60);
          expect(s.body.length, `${where}: ${s.heading}`).toBeLessThanOrEqual(340);
        }
        for (const s of article.shortcuts ?? []) expect(s.description, where).not.toBe('');
      }
      expect(record.nb.shortcuts?.map((s) => s.keys)).toEqual(record.en.shortcuts?.map((s) => s.keys));
    }
  });

  // What the texts name must exist: related pages, keys the app binds, menu paths.
  it('name only pages, keys and menu items that exist', () => {
    const routes = new Set(PAGE_HELP_ARTICLES.map((r) => r.route));
    const keys = new Set(['Ctrl+N', 'Alt+L', 'F1', 'Esc', 'Enter', 'Shift+Enter', ...Object.keys(BOUND_ROUTES).map((k) => `Ctrl+${k}`)]);
    for (const language of ['en', 'nb'] as const) {
      const dict = TRANSLATIONS[language] as unknown as { menu: Record<string, string> };
      const menus = buildMenus({ customerType: 'credit', isAgent: false, agentApplicationStatus: 'none' }).map((m) => ({
        title: dict.menu[m.titleKey.slice('menu.'.length)],
        items: m.entries.flatMap((e) => (e === 'separator' ? [] : [dict.menu[e.labelKey.slice('menu.'.length)]])),
      }));
      for (const record of PAGE_HELP_ARTICLES) {
        const article = record[language];
        for (const route of article.related ?? []) expect(routes.has(route), `${record.route} → ${route}`).toBe(true);
        for (const s of article.shortcuts ?? []) expect(keys.has(s.keys), s.keys).toBe(true);
        const texts = [article.intro, ...article.sections.map((s) => s.body), ...(article.tips ?? [])].join('\n');
        for (const [named] of texts.matchAll(/\b(?:Ctrl|Alt|Shift)\+[A-Za-z0-9]+/g)) expect(keys.has(named), named).toBe(true);
        for (const [, menu, item] of texts.matchAll(/["«]([^"«»›]+) › ([^"«»]+)["»]/g)) {
          const found = menus.find((m) => m.title === menu?.trim());
          expect(found?.items, `${menu} › ${item}`).toContain(item?.trim());
        }
      }
    }
  });
});

function Where() {
  return <output data-testid="path">{useLocation().pathname}</output>;
}

function Frame({ children }: { children?: React.ReactNode }) {
  useF1HelpToggle();
  return (
    <>
      <button type="button">before</button>
      {children}
      <PageHelpDrawer />
      <Where />
    </>
  );
}

const renderAt = (path: string) =>
  render(
    <MemoryRouter initialEntries={[path]}>
      <Frame />
    </MemoryRouter>,
  );

describe('the drawer', () => {
  it('F1 opens it with the focus on its close button; Escape closes it and gives the focus back', () => {
    renderAt('/lab');
    const before = screen.getByRole('button', { name: 'before' });
    before.focus();
    fireEvent.keyDown(window, { key: 'F1' });
    expect(screen.getByRole('dialog', { name: 'Help for this page' })).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Vanto Lab' })).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Close help' }));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(before);
  });

  it('F1 twice and a click on the backdrop close it', () => {
    renderAt('/lab');
    fireEvent.keyDown(window, { key: 'F1' });
    fireEvent.keyDown(window, { key: 'F1' });
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.keyDown(window, { key: 'F1' });
    fireEvent.click(screen.getByTestId('page-help-backdrop'));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('in Norwegian, a related link reads the target page title and takes the user there', () => {
    useDisplayPrefs.setState({ language: 'nb' });
    renderAt('/analytics');
    act(() => usePageHelpStore.getState().openHelp());
    fireEvent.click(screen.getByRole('button', { name: 'Totalrapport' }));
    expect(screen.getByTestId('path').textContent).toBe('/reports/total');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('a page without an article says so, shows its path and offers the help centre', () => {
    renderAt('/reports/foo');
    act(() => usePageHelpStore.getState().openHelp());
    expect(screen.getByRole('heading', { name: 'No help for this page yet' })).toBeTruthy();
    expect(within(screen.getByRole('dialog')).getByText('/reports/foo')).toBeTruthy();
    fireEvent.click(screen.getAllByRole('button', { name: 'Open the help centre' })[0]!);
    expect(screen.getByTestId('path').textContent).toBe('/help');
  });
});
