// Where an address that names no page goes: the user's home for where they are.
import { useLayoutEffect } from 'react';
import { useNavigate } from 'react-router';
import { useSettingsStore } from '../../data/settings/settingsStore';

/** Where the user belongs: signed out, signed in but not started, or in. */
export const homePath = (connected: boolean, welcomeCompleted: boolean) =>
  !connected ? '/onboarding' : !welcomeCompleted ? '/welcome' : '/chat';

/**
 * Any other address, the window's first one included, goes home in one step,
 * before the next paint: the window never shows an empty frame on its way.
 * (The routes mount after the router, once start-up is done, so the router
 * already listens when this runs; the app's router has no transitions, so the
 * new page renders at once.)
 */
export function Home() {
  const connected = useSettingsStore((s) => s.isConnectedToQuorlan);
  const welcomeCompleted = useSettingsStore((s) => s.welcomeCompleted);
  const navigate = useNavigate();
  const to = homePath(connected, welcomeCompleted);
  useLayoutEffect(() => {
    void navigate(to, { replace: true });
  }, [navigate, to]);
  return null;
}
