import { act, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { LOAD_PAGES_MS } from '../test/timeouts';
import { App } from './App';
import { loadFrameRoutes } from './routes/AppRoutes';
import { installDataHost, type DataHost } from '../test/dataHost';
import { DEFAULT_SETTINGS, useSettingsStore } from '../data/settings/settingsStore';
import { saveSetting } from '../data/access/settingsTable';
import * as later from './startup/laterServices';
import type { UserProfile } from './startup/laterServices';
import { resetModuleStates } from '../shared/state/moduleState';

// One log for the host's calls and the calls into later services, in order.
const { log } = vi.hoisted(() => ({ log: [] as string[] }));

// The services the sequence drives have tests of their own; here they only
// log and answer what a quiet service would, unless a test says otherwise.
const QUIET: Record<string, unknown> = {
  fetchProfile: null,
  fetchVantoKey: null,
  bootstrapApiSettings: undefined,
  syncUserIdFromIdToken: undefined,
  startSilentRenewTimer: undefined,
  stopSilentRenewTimer: undefined,
  loadModels: undefined,
  loadPreferences: undefined,
  loadAllowedModels: undefined,
  startCatalogVersionPolling: undefined,
  stopCatalogVersionPolling: undefined,
  loadFromDb: undefined,
  setActiveConversation: undefined,
};

vi.mock('./startup/laterServices', async (importOriginal) => {
  const real = await importOriginal<Record<string, unknown>>();
  const wrapped: Record<string, unknown> = {};
  for (const [name, value] of Object.entries(real)) {
    if (typeof value !== 'function' || name.startsWith('use')) {
      wrapped[name] = value;
      continue;
    }
    wrapped[name] = vi.fn((...args: unknown[]) => {
      log.push(name);
      if (name in QUIET) return name.startsWith('st') ? QUIET[name] : Promise.resolve(QUIET[name]);
      return (value as (...a: unknown[]) => unknown)(...args);
    });
  }
  return wrapped;
});

function Where() {
  return <output data-testid="path">{useLocation().pathname}</output>;
}

let data: DataHost;

function startApp(path = '/') {
  render(
    <MemoryRouter initialEntries={[path]}>
      <App />
      <Where />
    </MemoryRouter>,
  );
}

const ready = () => screen.findByRole('heading', { level: 1 }, { timeout: 3000 });

function recordHostCalls() {
  const { host } = data;
  const original = host.calls.push.bind(host.calls);
  host.calls.push = (...calls) => {
    for (const c of calls) {
      const p = c.payload as { key?: string; query?: string; values?: unknown[] };
      if (c.cmd === 'get_credential') log.push(`get_credential ${p.key}`);
      if (c.cmd === 'plugin:sql|select' && p.values?.[0] === 'USER_EMAIL') log.push('select USER_EMAIL');
    }
    return original(...calls);
  };
}

const profile: UserProfile = {
  userId: 'user-1',
  bonusRemainingUsd: 0,
  totalAvailableUsd: 12.5,
  email: 'kari@example.no',
  name: 'Kari',
  creditBalance: 12.5,
  usdToNokRate: 10.5,
  lowBalanceLevel: 'warn',
  enterpriseDiscountPct: 10,
  enterpriseDiscountReason: 'pilot',
  enterpriseDiscountSetAt: '2025-01-01',
  firstPurchaseAt: '2025-02-01',
  preferredLanguage: 'nb',
  preferredCurrency: 'eur',
  isAgent: true,
  ownAgentCode: 'AG1',
  agentApplicationStatus: 'approved',
};

// The frame's pages are loaded apart from the start page; here, before any test.
beforeAll(() => loadFrameRoutes(), LOAD_PAGES_MS);
beforeEach(() => {
  log.length = 0;
  vi.clearAllMocks();
  resetModuleStates('designTokens');
  useSettingsStore.setState(DEFAULT_SETTINGS);
  document.documentElement.className = 'dark';
  data = installDataHost();
  data.host.handle('get_install_locale', () => null);
  recordHostCalls();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('start-up sequence', () => {
  it('with nothing stored lands on /onboarding after the credential reads, the database key and the e-mail setting', async () => {
    startApp('/');
    expect(screen.getByText('Loading...')).toBeInTheDocument();
    expect(await ready()).toHaveTextContent('Welcome to Vanto Desktop Command');
    expect(screen.getByTestId('path')).toHaveTextContent('/onboarding');
    const background = ['loadModels', 'loadPreferences', 'loadAllowedModels', 'installApiSettingsFocusSync', 'startCatalogVersionPolling'];
    expect(log.filter((l) => !background.includes(l)).sort()).toEqual([
      'get_credential AUTH_TOKEN',
      'get_credential PROVIDER_API_KEY_ANTHROPIC',
      'get_credential PROVIDER_API_KEY_OPENAI',
      'get_credential SQLITE_DB_KEY',
      'get_credential VANTO_API_KEY',
      'isAuthenticated',
      'select USER_EMAIL',
    ]);
    // The model store loads in its own order, without waiting for the sequence.
    expect(log.filter((l) => l.startsWith('load'))).toEqual(['loadModels', 'loadPreferences', 'loadAllowedModels']);
  });

  it('starts its independent reads together: none waits for the credential store to answer', async () => {
    let answer!: () => void;
    const held = new Promise<void>((resolve) => (answer = resolve));
    data.host.handle('get_credential', async ({ key }: { key: string }) => {
      if (key === 'VANTO_API_KEY') await held;
      return data.creds.entries.get(key) ?? null;
    });
    startApp('/');
    await waitFor(() => expect(log).toEqual(expect.arrayContaining(['get_credential AUTH_TOKEN', 'select USER_EMAIL', 'get_credential SQLITE_DB_KEY'])));
    // The results still apply in order: nothing is shown until the held read answers.
    expect(screen.getByText('Loading...')).toBeInTheDocument();
    answer();
    expect(await ready()).toHaveTextContent('Welcome to Vanto Desktop Command');
  });

  it('signed in: restores the state in order and applies the profile', async () => {
    data.creds.entries.set('AUTH_TOKEN', 'token');
    data.creds.entries.set('VANTO_API_KEY', 'vk-stored');
    await saveSetting('USER_EMAIL', 'stored@example.no');
    vi.mocked(later.fetchProfile).mockImplementation(async () => {
      log.push('fetchProfile');
      return profile;
    });
    useSettingsStore.setState({ welcomeCompleted: true });

    startApp('/onboarding');
    expect(await ready()).toHaveTextContent('Chat');
    expect(screen.getByTestId('path')).toHaveTextContent('/chat');

    // Left out: background starts, the on-connect loads, pushes, and token reads of other callers.
    const elsewhere = /^(load|install|start(Catalog)|pull|push)|_TOKEN$/;
    // The first reads go out together; the signed-in steps follow in order, the
    // profile loading beside the rates.
    const steps = log.filter((l) => !elsewhere.test(l));
    expect(steps.slice(0, 6).sort()).toEqual([
      'get_credential PROVIDER_API_KEY_ANTHROPIC',
      'get_credential PROVIDER_API_KEY_OPENAI',
      'get_credential SQLITE_DB_KEY',
      'get_credential VANTO_API_KEY',
      'isAuthenticated',
      'select USER_EMAIL',
    ]);
    expect(steps.slice(6)).toEqual([
      'startSilentRenewTimer',
      'syncUserIdFromIdToken',
      'fetchProfile',
      'fetchExchangeRates',
      'bootstrapApiSettings',
    ]);
    // The product key connected the page first, so the on-connect loads ran; the profile's language and currency are pushed.
    expect(later.pushLanguage).toHaveBeenCalledWith('nb');
    expect(later.pushCurrency).toHaveBeenCalledWith('eur');
    // A product key was already stored, so none is fetched.
    expect(later.fetchVantoKey).not.toHaveBeenCalled();
    expect(later.bootstrapApiSettings).toHaveBeenCalledWith(true);

    const s = useSettingsStore.getState();
    expect(s).toMatchObject({
      isConnectedToQuorlan: true,
      welcomeBackPending: true,
      userEmail: 'kari@example.no',
      userName: 'Kari',
      creditBalance: 12.5,
      usdToNokRate: 10.5,
      language: 'nb',
      currency: 'eur',
      isAgent: true,
      ownAgentCode: 'AG1',
      agentApplicationStatus: 'approved',
      enterpriseDiscountPct: 10,
      firstPurchaseAt: '2025-02-01',
      lowBalanceLevel: 'warn',
    });
    await waitFor(() => expect(later.loadFromDb).toHaveBeenCalled());
    expect(later.pullDelta).toHaveBeenCalled();
    expect(later.loadDocuments).toHaveBeenCalled();
  });

  it('a stored product key without an access token connects at once and skips the signed-in steps', async () => {
    data.creds.entries.set('VANTO_API_KEY', 'vk-stored');
    startApp('/chat');
    expect(await ready()).toHaveTextContent("Let's get you started");
    expect(useSettingsStore.getState().isConnectedToQuorlan).toBe(true);
    expect(later.startSilentRenewTimer).not.toHaveBeenCalled();
    expect(later.fetchProfile).not.toHaveBeenCalled();
  });

  it('signed in without a product key fetches one and stores it', async () => {
    data.creds.entries.set('AUTH_TOKEN', 'token');
    vi.mocked(later.fetchVantoKey).mockResolvedValue('vk-new');
    startApp('/');
    await ready();
    await waitFor(() => expect(useSettingsStore.getState().vantoApiKey).toBe('vk-new'));
  });

  it('when the profile fails, the routes appear and two retries follow after 2 and 5 seconds', async () => {
    data.creds.entries.set('AUTH_TOKEN', 'token');
    vi.useFakeTimers({ shouldAdvanceTime: true });
    // The fake clock also moves with real time, so a slow machine can pass a
    // retry's moment before a count is read: check the gaps between calls.
    const at: number[] = [];
    vi.mocked(later.fetchProfile).mockImplementation(async () => {
      at.push(Date.now());
      return null;
    });
    startApp('/');
    await ready();
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(at).toHaveLength(3);
    const [a = 0, b = 0, c = 0] = at;
    const [first, second] = [b - a, c - b];
    expect(first).toBeGreaterThanOrEqual(2_000);
    expect(first).toBeLessThan(5_000);
    expect(second).toBeGreaterThanOrEqual(5_000);
    expect(second).toBeLessThan(8_000);
  });

  it('a failing database still lets the routes appear', async () => {
    data.host.handle('plugin:sql|load', () => {
      throw 'unable to open database file';
    });
    startApp('/');
    expect(await ready()).toHaveTextContent('Welcome to Vanto Desktop Command');
    expect(console.warn).toHaveBeenCalledWith('[App] Startup sync skipped:', 'unable to open database file');
  });
});

describe('language and theme', () => {
  it.each([
    ['nb', 'auto', 'nb', 'nok', 'no', 'Velkommen'],
    ['en', 'auto', 'en', 'usd', 'en', 'Welcome'],
    ['nb', 'sek', 'nb', 'sek', 'no', 'Velkommen'],
    [null, 'auto', 'en', 'auto', 'en', 'Welcome'],
  ])('install locale %s with currency %s gives %s/%s, lang=%s', async (locale, currency, language, shownCurrency, lang, heading) => {
    data.host.handle('get_install_locale', () => locale);
    useSettingsStore.setState({ currency: currency as 'auto' });
    startApp('/');
    await waitFor(() => expect(useSettingsStore.getState()).toMatchObject({ language, currency: shownCurrency }));
    expect(document.documentElement.lang).toBe(lang);
    await waitFor(async () => expect((await ready()).textContent).toContain(heading));
  });

  it('the install locale is ignored once connected', async () => {
    data.creds.entries.set('VANTO_API_KEY', 'vk-stored');
    useSettingsStore.setState({ isConnectedToQuorlan: true });
    data.host.handle('get_install_locale', () => 'nb');
    startApp('/');
    await ready();
    expect(data.host.callsOf('get_install_locale')).toEqual([]);
    expect(useSettingsStore.getState().language).toBe('en');
  });

  it('a language change switches the visible texts and the document language without a reload', async () => {
    startApp('/');
    expect(await ready()).toHaveTextContent('Welcome to Vanto Desktop Command');
    act(() => useSettingsStore.getState().setLanguage('nb'));
    expect(screen.getByRole('heading', { level: 1 }).textContent).toMatch(/^Velkommen/);
    expect(document.documentElement.lang).toBe('no');
  });

  it('the dark class follows the theme', async () => {
    startApp('/');
    await ready();
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    act(() => useSettingsStore.getState().toggleTheme());
    expect(document.documentElement.classList.contains('dark')).toBe(false);
  });
});

describe('quick-chat hand-off', () => {
  it('window main opens the conversation and goes to /chat', async () => {
    data.creds.entries.set('VANTO_API_KEY', 'vk-stored');
    useSettingsStore.setState({ welcomeCompleted: true });
    startApp('/dashboard');
    await ready();
    await waitFor(() => expect(data.host.callsOf('plugin:event|listen')).toEqual([{ event: 'quickchat:open-in-main', target: 'main' }]));
    act(() => data.host.fireEvent('quickchat:open-in-main', { convId: 'c1' }));
    await waitFor(() => expect(screen.getByTestId('path')).toHaveTextContent('/chat'));
    expect(later.setActiveConversation).toHaveBeenCalledWith('c1', false);
    // The list is read again before the conversation is selected.
    expect(log.slice(log.lastIndexOf('loadFromDb'))).toContain('setActiveConversation');
  });

  it('an event without convId only goes to /chat', async () => {
    data.creds.entries.set('VANTO_API_KEY', 'vk-stored');
    useSettingsStore.setState({ welcomeCompleted: true });
    startApp('/dashboard');
    await ready();
    await waitFor(() => expect(data.host.callsOf('plugin:event|listen')).toHaveLength(1));
    act(() => data.host.fireEvent('quickchat:open-in-main', {}));
    await waitFor(() => expect(screen.getByTestId('path')).toHaveTextContent('/chat'));
    expect(later.setActiveConversation).not.toHaveBeenCalled();
  });
});
