import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Navigate, Route, Routes, useLocation } from 'react-router';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { GetStartedView } from '../../account/GetStartedView';
import { OnboardingView } from '../../account/OnboardingView';
import { LoadingScreen } from '../../shared/components/LoadingScreen';
import { reloadUserStores } from '../session/userStores';
import { Home, homePath } from './home';

type FrameModule = typeof import('./frameRoutes');

let frameModule: FrameModule | null = null;
let frameLoad: Promise<FrameModule> | null = null;

/**
 * Loads the pages behind the sign-in (once; a failed load is tried again by
 * the next caller). The start page goes without them: they are most of the
 * page's code, and the sign-in page shows sooner for it.
 */
export function loadFrameRoutes(): Promise<FrameModule> {
  frameLoad ??= import('./frameRoutes').then(
    (m) => (frameModule = m),
    (e: unknown) => {
      frameLoad = null;
      throw e;
    },
  );
  return frameLoad;
}

/**
 * Loads the frame's pages at the user's first click or key press: a window
 * left signed out holds none of their code, and one being signed in has it
 * ready well before the sign-in comes back.
 */
function useFrameRoutesOnFirstInput(): void {
  useEffect(() => {
    const load = () => {
      stop();
      loadFrameRoutes().catch((e: unknown) => console.error('[routes] loading the pages failed:', e));
    };
    const stop = () => {
      removeEventListener('pointerdown', load, true);
      removeEventListener('keydown', load, true);
    };
    addEventListener('pointerdown', load, true);
    addEventListener('keydown', load, true);
    return stop;
  }, []);
}

function OnboardingRoute({ children }: { children: ReactNode }) {
  const connected = useSettingsStore((s) => s.isConnectedToQuorlan);
  const welcomeCompleted = useSettingsStore((s) => s.welcomeCompleted);
  if (connected) return <Navigate to={homePath(connected, welcomeCompleted)} replace />;
  return children;
}

function WelcomeRoute({ children }: { children: ReactNode }) {
  const connected = useSettingsStore((s) => s.isConnectedToQuorlan);
  const welcomeCompleted = useSettingsStore((s) => s.welcomeCompleted);
  // Completed while shown, the page leaves for the target of the user's choice itself.
  const completedOnEntry = useRef(welcomeCompleted).current;
  if (!connected) return <Navigate to="/onboarding" replace />;
  if (completedOnEntry) return <Navigate to="/chat" replace />;
  return children;
}

/**
 * Every other address, and the frame's guard: signed out or not started, the
 * user goes home, without the frame's code; only the quick chat opens then.
 */
function FrameArea() {
  const connected = useSettingsStore((s) => s.isConnectedToQuorlan);
  const welcomeCompleted = useSettingsStore((s) => s.welcomeCompleted);
  const { pathname } = useLocation();
  if ((!connected || !welcomeCompleted) && pathname !== '/quickchat') return <Home />;
  return <LoadedFrameRoutes />;
}

/** The frame's pages; the loading screen until their code is in. */
function LoadedFrameRoutes() {
  const [loaded, setLoaded] = useState(frameModule);
  const [failure, setFailure] = useState<unknown>(null);
  useEffect(() => {
    if (!loaded) loadFrameRoutes().then(setLoaded, setFailure);
  }, [loaded]);
  // The error boundary shows it.
  if (failure) throw failure;
  return loaded ? <loaded.FrameRoutes /> : <LoadingScreen />;
}

export function AppRoutes() {
  useFrameRoutesOnFirstInput();
  return (
    <Routes>
      <Route path="/onboarding" element={<OnboardingRoute><OnboardingView reloadUserStores={reloadUserStores} /></OnboardingRoute>} />
      <Route path="/welcome" element={<WelcomeRoute><GetStartedView /></WelcomeRoute>} />
      <Route path="*" element={<FrameArea />} />
    </Routes>
  );
}
