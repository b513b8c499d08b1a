import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../test/fakeHost';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../data/settings/settingsStore';
import { INITIAL_CHAT_STATE, useChatStore } from '../../chat/stores/chatStore';
import { translate } from '../../shared/i18n/i18n';
import { useBoundKeys } from './menuCommands';
import { MenuBar } from './MenuBar';
import { buildMenus, type MenuEntry } from './menuTable';
import { usePageHelpStore, useF1HelpToggle } from './pageHelpStore';
import { onDragRegionMouseDown, windowOperation } from './windowOperation';

function Where() {
  const { pathname, search, hash } = useLocation();
  return <output data-testid="path">{pathname + search + hash}</output>;
}

function Keys() {
  useBoundKeys();
  useF1HelpToggle();
  return <textarea aria-label="composer" />;
}

const path = () => screen.getByTestId('path').textContent;

function renderFrame(start = '/dashboard') {
  render(
    <MemoryRouter initialEntries={[start]}>
      <MenuBar />
      <Keys />
      <Where />
      <button type="button">outside</button>
    </MemoryRouter>,
  );
}

let host: FakeHost;
beforeEach(() => {
  host = installFakeHost();
  host.handle('plugin:sql|load', () => 'sqlite:test');
  host.handle('plugin:sql|execute', () => ({ rowsAffected: 1, lastInsertId: 0 }));
  host.handle('plugin:sql|select', () => []);
});

afterEach(() => {
  useSettingsStore.setState(DEFAULT_SETTINGS);
  useChatStore.setState(INITIAL_CHAT_STATE);
  usePageHelpStore.setState({ isOpen: false });
  vi.restoreAllMocks();
});

const row = (e: MenuEntry) =>
  e === 'separator' ? '---' : [translate('en', e.labelKey), e.shortcut ?? '', 'route' in e ? e.route : e.command].join(' | ');

describe('menu table', () => {
  const base = { customerType: null, isAgent: false, agentApplicationStatus: 'none' };

  it('holds the five menus with their items, shortcuts, targets and separators', () => {
    expect(buildMenus(base).map((m) => [translate('en', m.titleKey), ...m.entries.map(row)])).toEqual([
      ['File', 'New conversation | Ctrl+N | newChat', '---', 'Export conversation… |  | export', '---', 'Exit | Ctrl+Q | exit'],
      [
        'Edit', 'Undo | Ctrl+Z | undo', 'Redo | Ctrl+Y | redo', '---', 'Cut | Ctrl+X | cut', 'Copy | Ctrl+C | copy',
        'Paste | Ctrl+V | paste', '---', 'Select all | Ctrl+A | selectAll',
      ],
      [
        'View', 'Chat | Ctrl+1 | /chat', 'Lab | Ctrl+2 | /lab', 'Knowledge base | Ctrl+3 | /knowledge', '---',
        'Dashboard |  | /dashboard', 'Credit balance |  | /credit-balance', 'Green AI |  | /green-ai',
        'Models |  | /settings?tab=models', '---', 'Analytics | Ctrl+4 | /analytics', '---', 'Reports |  | /reports', 'Logs |  | /logs',
      ],
      [
        'Settings', 'My account |  | /settings?tab=profile', 'Appearance |  | /settings?tab=appearance', '---',
        'Billing |  | /settings?tab=billing', 'Notifications |  | /settings?tab=notifications', 'Providers |  | /settings/providers',
        '---', 'Become an advisor |  | /settings?tab=agent',
      ],
      ['Help', 'Help centre |  | /help', 'Keyboard shortcuts |  | /help#shortcuts', 'Demo prompts |  | /help/demo', '---', 'About Vanto Desktop Command |  | about'],
    ]);
  });

  it.each([
    [{ ...base, customerType: 'api' }, ['My API keys |  | /my-api-keys', '---', 'Become an advisor |  | /settings?tab=agent']],
    [{ ...base, isAgent: true }, ['---', 'Advisor programme |  | agentDashboard']],
    [{ ...base, agentApplicationStatus: 'approved' }, ['---', 'Advisor programme |  | agentDashboard']],
  ])('settings menu ends for %j', (ctx, tail) => {
    const entries = buildMenus(ctx)[3]!.entries.map(row);
    expect(entries.slice(-tail.length)).toEqual(tail);
  });
});

describe('menu bar', () => {
  const title = (name: string) => screen.getByRole('button', { name });

  it('opens on a click, follows the hover while open, closes outside and on Escape', () => {
    renderFrame();
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.mouseEnter(title('View'));
    expect(screen.queryByRole('menu')).toBeNull();

    fireEvent.click(title('File'));
    expect(screen.getByRole('menu', { name: 'File' })).toBeInTheDocument();
    fireEvent.mouseEnter(title('View'));
    expect(screen.getByRole('menu', { name: 'View' })).toBeInTheDocument();

    fireEvent.mouseDown(screen.getByRole('button', { name: 'outside' }));
    expect(screen.queryByRole('menu')).toBeNull();

    fireEvent.click(title('Help'));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('an item goes to its page and closes the menu', () => {
    renderFrame();
    fireEvent.click(title('View'));
    fireEvent.click(within(screen.getByRole('menu')).getByRole('menuitem', { name: /Models/ }));
    expect(path()).toBe('/settings?tab=models');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('pressing a menu or an item leaves the focus and the selection in the field', () => {
    renderFrame();
    const field = screen.getByLabelText('composer') as HTMLTextAreaElement;
    field.value = 'menu words';
    field.focus();
    field.setSelectionRange(0, 4);
    expect(fireEvent.mouseDown(title('Edit'))).toBe(false);
    fireEvent.click(title('Edit'));
    expect(fireEvent.mouseDown(screen.getByRole('menuitem', { name: /Select all/ }))).toBe(false);
    expect(document.activeElement).toBe(field);
    fireEvent.click(screen.getByRole('menuitem', { name: /Select all/ }));
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 'menu words'.length]);
  });

  it('About shows the product, the build version, the tagline and the web site', () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    renderFrame();
    fireEvent.click(title('Help'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'About Vanto Desktop Command' }));
    expect(alert).toHaveBeenCalledWith(
      'Vanto Desktop Command v1.53.129\n\nChat with leading AI models — and see what every answer saves.\n\nhttps://www.quorlan.example',
    );
  });

  it('the advisor item of an approved advisor opens the advisor dashboard as the desktop user', async () => {
    host.handle('plugin:shell|open', () => null);
    useSettingsStore.setState({ isAgent: true, userEmail: 'kari@example.no' });
    renderFrame();
    fireEvent.click(title('Settings'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Advisor programme' }));
    await act(async () => new Promise((r) => setTimeout(r, 10)));
    const opened = new URL((host.callsOf('plugin:shell|open')[0] as { path: string }).path);
    expect(opened.pathname).toBe('/Account/Logout');
    expect(opened.searchParams.get('ReturnUrl')).toBe('/agent/dashboard');
    expect(opened.searchParams.get('tvkUser')).toBe('kari@example.no');
  });
});

describe('bound keys', () => {
  const press = (init: KeyboardEventInit, target: Element | Window = window) => {
    const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
    act(() => void target.dispatchEvent(event));
    return event.defaultPrevented;
  };

  it.each([
    [{ key: '1', ctrlKey: true }, '/chat'],
    [{ key: '2', ctrlKey: true }, '/lab'],
    [{ key: '3', ctrlKey: true }, '/knowledge'],
    [{ key: '4', ctrlKey: true }, '/analytics'],
    [{ key: '5', ctrlKey: true }, '/dashboard'],
    [{ key: '6', metaKey: true }, '/credit-balance'],
  ])('%j goes to %s', (init, target) => {
    renderFrame('/reports');
    expect(press(init)).toBe(true);
    expect(path()).toBe(target);
  });

  it.each([
    [{ key: '2', ctrlKey: true, shiftKey: true }],
    [{ key: '2', ctrlKey: true, altKey: true }],
    [{ key: '2' }],
    [{ key: '7', ctrlKey: true }],
    [{ key: 'q', ctrlKey: true }],
  ])('%j does nothing', (init) => {
    renderFrame('/reports');
    expect(press(init)).toBe(false);
    expect(path()).toBe('/reports');
  });

  it('Ctrl+2 in the composer does nothing', () => {
    renderFrame('/reports');
    const composer = screen.getByRole('textbox', { name: 'composer' });
    composer.focus();
    expect(press({ key: '2', ctrlKey: true }, composer)).toBe(false);
    expect(path()).toBe('/reports');
  });

  it('Ctrl+N starts an empty, active conversation on /chat', () => {
    useChatStore.setState({ activeConversationId: 'old', messages: [{ id: 'm', convId: 'old', role: 'user', content: 'hi', ts: '' }] as never });
    renderFrame('/lab');
    expect(press({ key: 'N', ctrlKey: true })).toBe(true);
    const { conversations, activeConversationId, messages } = useChatStore.getState();
    expect(conversations).toHaveLength(1);
    expect(conversations[0]).toMatchObject({ id: activeConversationId, title: 'New chat' });
    expect(conversations[0]!.createdAt).toMatch(/^\d{4}-\d\d-\d\dT/);
    expect(messages).toEqual([]);
    expect(path()).toBe('/chat');
  });

  it('F1 toggles the help drawer anywhere and is not passed on', () => {
    renderFrame();
    const composer = screen.getByRole('textbox', { name: 'composer' });
    expect(press({ key: 'F1' }, composer)).toBe(true);
    expect(usePageHelpStore.getState().isOpen).toBe(true);
    press({ key: 'F1' });
    expect(usePageHelpStore.getState().isOpen).toBe(false);
  });
});

describe('windowOperation', () => {
  it.each([
    ['minimize', 'plugin:window|minimize'],
    ['toggleMaximize', 'plugin:window|toggle_maximize'],
    ['close', 'plugin:window|close'],
  ] as const)('%s → %s', async (op, cmd) => {
    host.handle(cmd, () => null);
    await windowOperation(op);
    expect(host.calls.map((c) => c.cmd)).toEqual([cmd]);
  });

  it('a refused close is logged and closes through the web view', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const close = vi.spyOn(window, 'close').mockImplementation(() => {});
    await windowOperation('close');
    expect(error).toHaveBeenCalledWith('Window operation failed:', 'close', 'Command plugin:window|close not found');
    expect(close).toHaveBeenCalledOnce();
  });

  it('a refused minimize is only logged', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const close = vi.spyOn(window, 'close').mockImplementation(() => {});
    await windowOperation('minimize');
    expect(close).not.toHaveBeenCalled();
  });
});

describe('drag region', () => {
  const press = (detail: number, target?: Element) => {
    const region = document.createElement('div');
    onDragRegionMouseDown({ button: 0, detail, target: target ?? region, currentTarget: region });
  };
  const settle = () => act(async () => new Promise((r) => setTimeout(r, 10)));

  it('moves the window once the pressed pointer moves, not at the press', async () => {
    host.handle('plugin:window|start_dragging', () => null);
    press(1);
    await settle();
    expect(host.calls).toEqual([]);
    window.dispatchEvent(new MouseEvent('mousemove', { buttons: 1 }));
    window.dispatchEvent(new MouseEvent('mousemove', { buttons: 1 }));
    await settle();
    expect(host.calls.map((c) => c.cmd)).toEqual(['plugin:window|start_dragging']);
  });

  it('a press released without moving does not move the window; a double click maximizes', async () => {
    host.handle('plugin:window|double_click_toggle_maximize', () => null);
    press(1);
    window.dispatchEvent(new MouseEvent('mouseup'));
    window.dispatchEvent(new MouseEvent('mousemove', { buttons: 1 }));
    press(2);
    await settle();
    expect(host.calls.map((c) => c.cmd)).toEqual(['plugin:window|double_click_toggle_maximize']);
  });

  it('a press on a control inside the region is left to the control', async () => {
    const region = document.createElement('div');
    const button = region.appendChild(document.createElement('button'));
    onDragRegionMouseDown({ button: 0, detail: 2, target: button, currentTarget: region });
    await settle();
    expect(host.calls).toEqual([]);
  });
});
