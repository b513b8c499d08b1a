import { act, fireEvent, render, screen } from '@testing-library/react';
import { useEffect, useState, type ReactNode } from 'react';
import { MemoryRouter, useLocation } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { LOAD_PAGES_MS } from '../../test/timeouts';
import { installFakeHost } from '../../test/fakeHost';
import { DEFAULT_SETTINGS, useSettingsStore } from '../../data/settings/settingsStore';
import { AppRoutes, loadFrameRoutes } from './AppRoutes';

const frame = vi.hoisted(() => ({ imported: false }));
vi.mock('./frameRoutes', async (original) => {
  frame.imported = true;
  return original();
});

function Where() {
  return <output data-testid="path">{useLocation().pathname}</output>;
}

/** As in the app, the routes mount after the router, once start-up is done. */
function AfterStartup({ children }: { children: ReactNode }) {
  const [ready, setReady] = useState(false);
  useEffect(() => setReady(true), []);
  return ready ? children : null;
}

function open(path: string, state: { connected: boolean; welcomeCompleted: boolean }) {
  useSettingsStore.setState({ isConnectedToQuorlan: state.connected, welcomeCompleted: state.welcomeCompleted });
  render(
    // Without transitions, as the app's own router.
    <MemoryRouter initialEntries={[path]} useTransitions={false}>
      <AfterStartup>
        <AppRoutes />
      </AfterStartup>
      <Where />
    </MemoryRouter>,
  );
  return { path: screen.getByTestId('path').textContent, title: screen.queryByRole('heading', { level: 1 })?.textContent };
}

// The frame's banners ask the account site; signed out here, they show nothing.
beforeEach(() => installFakeHost().handle('get_credential', () => null));
afterEach(() => useSettingsStore.setState(DEFAULT_SETTINGS));

const out = { connected: false, welcomeCompleted: false };
const halfway = { connected: true, welcomeCompleted: false };
const done = { connected: true, welcomeCompleted: true };

// First in the file: the frame's pages, loaded apart from the start page, are not in yet.
describe('the pages behind the sign-in', () => {
  it('signed out, the sign-in page needs none of their code; the first key press loads it', { timeout: LOAD_PAGES_MS }, async () => {
    expect(open('/chat', out)).toEqual({ path: '/onboarding', title: 'Welcome to Vanto Desktop Command' });
    await new Promise((r) => setTimeout(r, 50));
    expect(frame.imported).toBe(false);
    fireEvent.keyDown(document.body, { key: 'Tab' });
    await vi.waitFor(() => expect(frame.imported).toBe(true));
    // The load the key press started, not a new one.
    await loadFrameRoutes();
    act(() => useSettingsStore.setState({ isConnectedToQuorlan: true, welcomeCompleted: true }));
    expect(screen.getByTestId('path')).toHaveTextContent('/chat');
    expect(screen.getByRole('heading', { level: 1, name: 'Chat' })).toBeInTheDocument();
  });
});

describe('guards', () => {
  beforeAll(() => loadFrameRoutes(), LOAD_PAGES_MS);

  it.each([
    ['/onboarding', out, '/onboarding', 'Welcome to Vanto Desktop Command'],
    ['/onboarding', halfway, '/welcome', "Let's get you started"],
    ['/onboarding', done, '/chat', 'Chat'],
    ['/welcome', out, '/onboarding', 'Welcome to Vanto Desktop Command'],
    ['/welcome', halfway, '/welcome', "Let's get you started"],
    ['/welcome', done, '/chat', 'Chat'],
    ['/quickchat', out, '/quickchat', 'Quick chat'],
    ['/chat', out, '/onboarding', 'Welcome to Vanto Desktop Command'],
    ['/chat', halfway, '/welcome', "Let's get you started"],
    ['/dashboard', done, '/dashboard', 'Dashboard'],
    ['/savings', done, '/dashboard', 'Dashboard'],
    ['/no/such/page', done, '/chat', 'Chat'],
    ['/no/such/page', out, '/onboarding', 'Welcome to Vanto Desktop Command'],
    ['/index.html', halfway, '/welcome', "Let's get you started"],
  ])('%s with %j lands on %s', (path, state, expectedPath, expectedTitle) => {
    expect(open(path, state)).toEqual({ path: expectedPath, title: expectedTitle });
  });
});

describe('frame routes when signed in', () => {
  beforeAll(() => loadFrameRoutes(), LOAD_PAGES_MS);
  it('/chat is the chat page with its composer', () => {
    expect(open('/chat', done).title).toBe('Chat');
    expect(screen.getByRole('textbox', { name: 'Type a message…' })).toBeInTheDocument();
    expect(screen.getByRole('navigation', { name: 'Conversations' })).toBeInTheDocument();
  });

  it.each([
    '/chat', '/dashboard', '/lab', '/analytics', '/settings', '/settings/providers', '/settings/providers/openai',
    '/my-api-keys', '/profile', '/credit-balance', '/green-ai', '/knowledge', '/reports', '/reports/klima',
    '/reports/total', '/reports/models', '/reports/orvex', '/reports/compliance', '/logs', '/logs/requests',
    '/logs/audit', '/logs/recall', '/help', '/help/demo',
  ])('%s shows its own title from the dictionary', (path) => {
    const { path: landed, title } = open(path, done);
    expect(landed).toBe(path);
    expect(title).toBeTruthy();
    expect(title).not.toMatch(/^[a-zA-Z]+(\.[a-zA-Z]+)+$/);
  });
});
