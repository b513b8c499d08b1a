import { useRef, type ReactNode } from 'react';
import { Navigate, Route, Routes } from 'react-router';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { GetStartedView } from '../../account/GetStartedView';
import { OnboardingView } from '../../account/OnboardingView';
import { ChatView } from '../../chat/components/ChatView';
import { MainLayout } from '../layout/MainLayout';
import { reloadUserStores, resetUserStores } from '../session/userStores';
import { SettingsView } from '../../settings/SettingsView';
import { ProfileView } from '../../settings/profile/ProfileView';
import { MyApiKeysView } from '../../settings/providers/MyApiKeysView';
import { ProviderDetailView, ProvidersView } from '../../settings/providers/ProvidersView';
import { PlaceholderView } from './PlaceholderView';

const view = (titleKey: string) => <PlaceholderView titleKey={titleKey} />;

function OnboardingRoute({ children }: { children: ReactNode }) {
  const connected = useSettingsStore((s) => s.isConnectedToQuorlan);
  const welcomeCompleted = useSettingsStore((s) => s.welcomeCompleted);
  if (connected) return <Navigate to={welcomeCompleted ? '/chat' : '/welcome'} replace />;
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

/** Every frame route: signed in and past the get-started page. */
function FrameGuard() {
  const connected = useSettingsStore((s) => s.isConnectedToQuorlan);
  const welcomeCompleted = useSettingsStore((s) => s.welcomeCompleted);
  if (!connected) return <Navigate to="/onboarding" replace />;
  if (!welcomeCompleted) return <Navigate to="/welcome" replace />;
  return <MainLayout />;
}

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/onboarding" element={<OnboardingRoute><OnboardingView reloadUserStores={reloadUserStores} /></OnboardingRoute>} />
      <Route path="/welcome" element={<WelcomeRoute><GetStartedView /></WelcomeRoute>} />
      <Route path="/quickchat" element={view('quickchat.title')} />
      <Route element={<FrameGuard />}>
        <Route path="/chat" element={<ChatView />} />
        <Route path="/dashboard" element={view('dashboard.title')} />
        <Route path="/lab" element={view('lab.title')} />
        <Route path="/analytics" element={view('analytics.title')} />
        <Route path="/savings" element={<Navigate to="/dashboard" replace />} />
        <Route path="/settings" element={<SettingsView resetUserStores={resetUserStores} />} />
        <Route path="/settings/providers" element={<ProvidersView />} />
        <Route path="/settings/providers/:slug" element={<ProviderDetailView />} />
        <Route path="/my-api-keys" element={<MyApiKeysView />} />
        <Route path="/profile" element={<main className="h-full overflow-y-auto custom-scrollbar"><ProfileView resetUserStores={resetUserStores} /></main>} />
        <Route path="/credit-balance" element={view('creditBalancePage.title')} />
        <Route path="/green-ai" element={view('greenAi.title')} />
        <Route path="/knowledge" element={view('knowledge.title')} />
        <Route path="/reports" element={view('reports.hubTitle')} />
        <Route path="/reports/klima" element={view('reports.klima.viewTitle')} />
        <Route path="/reports/total" element={view('reports.total.viewTitle')} />
        <Route path="/reports/models" element={view('reports.models.viewTitle')} />
        <Route path="/reports/orvex" element={view('reports.orvex.viewTitle')} />
        <Route path="/reports/compliance" element={view('reports.compliance.viewTitle')} />
        <Route path="/logs" element={view('logs.hubTitle')} />
        <Route path="/logs/requests" element={view('logs.requests.viewTitle')} />
        <Route path="/logs/audit" element={view('logs.audit.viewTitle')} />
        <Route path="/logs/recall" element={view('logs.recall.viewTitle')} />
        <Route path="/help" element={view('help.title')} />
        <Route path="/help/demo" element={view('demoMessages.title')} />
      </Route>
      <Route path="*" element={<Navigate to="/chat" replace />} />
    </Routes>
  );
}
