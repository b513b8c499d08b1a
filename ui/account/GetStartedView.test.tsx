import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router';
import { afterEach, beforeAll, beforeEach, expect, it, vi } from 'vitest';
import { LOAD_PAGES_MS } from '../test/timeouts';
import { installAuthHost, type AuthHost } from '../test/authTestKit';
import { DEFAULT_SETTINGS, useSettingsStore } from '../data/settings/settingsStore';
import { answer } from '../test/dataHost';
import { AppRoutes, loadFrameRoutes } from '../frame/routes/AppRoutes';

let data: AuthHost;

function Where() {
  return <output data-testid="path">{useLocation().pathname}</output>;
}

// The frame's pages are loaded apart from the start page; here, before any test.
beforeAll(() => loadFrameRoutes(), LOAD_PAGES_MS);
beforeEach(() => {
  data = installAuthHost({ AUTH_TOKEN: 'at' });
  useSettingsStore.setState({ ...DEFAULT_SETTINGS, isConnectedToQuorlan: true });
  for (const method of ['warn', 'error', 'debug'] as const) vi.spyOn(console, method).mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  data.sqlite.close();
});

it.each([
  ['credit', 'Vanto credits', 200, '/chat', 'vanto-credits'],
  ['api', 'My own API keys', 200, '/my-api-keys', 'own-key'],
  ['api', 'My own API keys', 500, '/my-api-keys', 'own-key'],
])('sends "%s" (%s, answered %i) and leads on to %s', async (type, card, status, target, apiMode) => {
  data.routes['/api/me/customer-type'] = () => answer(status, '{}');
  render(
    <MemoryRouter initialEntries={['/welcome']}>
      <AppRoutes />
      <Where />
    </MemoryRouter>,
  );
  fireEvent.click(screen.getByRole('button', { name: new RegExp(card) }));
  fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
  await waitFor(() => expect(screen.getByTestId('path').textContent).toBe(target));
  const [put] = data.requestsTo('/api/me/customer-type');
  expect(put).toMatchObject({ method: 'PUT', headers: expect.objectContaining({ Authorization: 'Bearer at' }) });
  expect(JSON.parse(put!.body!)).toEqual({ customer_type: type });
  expect(useSettingsStore.getState()).toMatchObject({ apiMode, welcomeCompleted: true });
});
