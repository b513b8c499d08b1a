import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { LOAD_PAGES_MS } from '../../test/timeouts';
import { installAuthHost, type AuthHost } from '../../test/authTestKit';
import { getDb } from '../../data/db/database';
import { saveSetting } from '../../data/access/settingsTable';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../data/settings/settingsStore';
import { AppRoutes, loadFrameRoutes } from '../../frame/routes/AppRoutes';
import { greetingName, WELCOME_BACK_MS } from './WelcomeBackToast';

let data: AuthHost;

function Where() {
  return <output data-testid="path">{useLocation().pathname}</output>;
}

const signedIn = {
  AUTH_TOKEN: 'at',
  REFRESH_TOKEN: 'rt',
  ID_TOKEN: 'id',
  VANTO_API_KEY: 'tvk_key',
  PROVIDER_API_KEY_OPENAI: '{"k":"sk-openai-secret","a":true}',
  PROVIDER_API_KEY_ANTHROPIC: 'sk-ant-secret',
  CREDENTIAL_ENC_KEY: 'ab'.repeat(32),
};

// The frame's pages are loaded apart from the start page; here, before any test.
beforeAll(() => loadFrameRoutes(), LOAD_PAGES_MS);
beforeEach(async () => {
  data = installAuthHost(signedIn);
  data.host.handle('take_launch_deeplink', () => null);
  useSettingsStore.setState({
    ...DEFAULT_SETTINGS,
    isConnectedToQuorlan: true,
    welcomeCompleted: true,
    vantoApiKey: 'tvk_key',
    userEmail: 'ann@example.org',
    userName: 'Ann',
    creditBalance: 12,
    providerKeys: [{ provider: 'openai', key: 'sk-openai-secret', active: true, keyPrefix: 'sk-opena…' }],
  });
  await saveSetting('USER_ID', 'user-1');
  for (const method of ['warn', 'error', 'info', 'debug'] as const) vi.spyOn(console, method).mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  data.sqlite.close();
});

function openChat() {
  render(
    <MemoryRouter initialEntries={['/chat']}>
      <AppRoutes />
      <Where />
    </MemoryRouter>,
  );
}

describe('logout', () => {
  it('goes through the confirmation, which Escape, the overlay and cancel close without logging out', async () => {
    openChat();
    const openDialog = () => fireEvent.click(screen.getByRole('button', { name: 'Log out' }));
    openDialog();
    fireEvent.click(screen.getByRole('heading', { name: 'Log out?' }));
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    openDialog();
    fireEvent.click(screen.getByRole('dialog').parentElement!);
    expect(screen.queryByRole('dialog')).toBeNull();
    openDialog();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(data.creds.entries.get('AUTH_TOKEN')).toBe('at');
  });

  it('removes tokens, product key and every provider-key copy, records the event and lands on the sign-in page', async () => {
    openChat();
    fireEvent.click(screen.getByRole('button', { name: 'Log out' }));
    fireEvent.click(screen.getAllByRole('button', { name: 'Log out' }).at(-1)!);
    await waitFor(() => expect(useSettingsStore.getState().showLogoutConfirm).toBe(false));
    await waitFor(() => expect(screen.getByTestId('path').textContent).toBe('/onboarding'));
    // The encryption key of long secrets is not an account's secret and stays.
    expect([...data.creds.entries.keys()]).toEqual(['CREDENTIAL_ENC_KEY']);
    expect(useSettingsStore.getState()).toMatchObject({
      isConnectedToQuorlan: false,
      vantoApiKey: '',
      userEmail: '',
      userName: '',
      creditBalance: 0,
      providerKeys: [],
      showLogoutConfirm: false,
      welcomeCompleted: true,
    });
    const db = await getDb();
    expect(await db.select('SELECT category, action FROM audit_log')).toEqual([{ category: 'auth', action: 'auth.logout' }]);
  });

  it('still logs out when the credential store fails', async () => {
    data.creds.fail = (cmd) => (cmd === 'delete_credential' ? 'Failed to delete credential: no keyring' : null);
    openChat();
    fireEvent.click(screen.getByRole('button', { name: 'Log out' }));
    fireEvent.click(screen.getAllByRole('button', { name: 'Log out' }).at(-1)!);
    await waitFor(() => expect(screen.getByTestId('path').textContent).toBe('/onboarding'));
    expect(useSettingsStore.getState().isConnectedToQuorlan).toBe(false);
  });
});

describe('session warning and welcome back', () => {
  it('"Sign in again" opens the confirmation instead of logging out', () => {
    useSettingsStore.setState({ sessionWarning: true });
    openChat();
    fireEvent.click(screen.getByRole('button', { name: 'Sign in again' }));
    expect(screen.getByRole('dialog')).toHaveTextContent('Log out?');
    expect(useSettingsStore.getState().isConnectedToQuorlan).toBe(true);
  });

  it('greets for four seconds with the balance, then clears the flag', () => {
    vi.useFakeTimers();
    useSettingsStore.setState({ welcomeBackPending: true, creditBalance: 0, currency: 'usd' });
    openChat();
    const toast = () => document.querySelector('[role="status"][aria-live="polite"]');
    expect(toast()).toHaveTextContent('Welcome back, Ann');
    expect(toast()).toHaveTextContent('Balance: 0.000000 USD');
    // Its icon is drawn: a system without an emoji font would show an empty box.
    expect(toast()!.querySelector('svg')).not.toBeNull();
    expect(toast()!.textContent).not.toMatch(/\p{Extended_Pictographic}/u);
    act(() => vi.advanceTimersByTime(WELCOME_BACK_MS - 1));
    expect(toast()).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(toast()).toBeNull();
    expect(useSettingsStore.getState().welcomeBackPending).toBe(false);
  });

  it.each([
    ['Ann', 'ann@example.org', 'Ann'],
    ['   ', 'bob@example.org', 'bob'],
    ['', '', ''],
  ])('greets %j / %j as %j', (name, email, greeted) => {
    expect(greetingName(name, email)).toBe(greeted);
  });
});
