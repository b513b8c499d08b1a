import { useLayoutEffect, useRef, type ReactNode } from 'react';
import { Navigate, Route, Routes, useNavigate } from 'react-router';
import { useSettingsStore } from '../../data/settings/settingsStore';
import { GetStartedView } from '../../account/GetStartedView';
import { OnboardingView } from '../../account/OnboardingView';
import { ChatView } from '../../chat/components/ChatView';
import { QuickChat } from '../../quickchat/QuickChat';
import { KnowledgeView } from '../../knowledge/components/KnowledgeView';
import { AuditLogView } from '../../reports/AuditLogView';
import { ClimateReportView } from '../../reports/ClimateReportView';
import { ComplianceReportView } from '../../reports/ComplianceReportView';
import { LogsHub } from '../../reports/LogsHub';
import { ModelDistributionView } from '../../reports/ModelDistributionView';
import { OrvexReportView } from '../../reports/OrvexReportView';
import { RecallLogView } from '../../reports/RecallLogView';
import { RequestLogView } from '../../reports/RequestLogView';
import { TotalReportView } from '../../reports/TotalReportView';
import { DashboardView } from '../../dashboard/DashboardView';
import { ReportsHub } from '../../dashboard/ReportsHub';
import { LabView } from '../../lab/LabView';
import { MainLayout } from '../layout/MainLayout';
import { AnalyticsRoute, CreditBalanceRoute, GreenAiRoute } from './dashboardRoutes';
import { reloadUserStores, resetUserStores } from '../session/userStores';
import { SettingsView } from '../../settings/SettingsView';
import { AutoTopupSettings } from '../../settings/billing/AutoTopupSettings';
import { ProfileView } from '../../settings/profile/ProfileView';
import { MyApiKeysView } from '../../settings/providers/MyApiKeysView';
import { ProviderDetailView, ProvidersView } from '../../settings/providers/ProvidersView';
import { quickChatServices } from './quickChatServices';
import { HelpView } from '../../help/HelpView';
import { DemoMessagesView } from '../../help/DemoMessagesView';
import { useChatStore } from '../../chat/stores/chatStore';

// A demo prompt waits in the chat composer, unsent.
const seedComposer = (text: string) => useChatStore.getState().setPendingSeedPrompt({ text, autoSend: false });


/** Where the user belongs: signed out, signed in but not started, or in. */
const homePath = (connected: boolean, welcomeCompleted: boolean) =>
  !connected ? '/onboarding' : !welcomeCompleted ? '/welcome' : '/chat';

/**
 * Any other address, the window's first one included, goes home in one step,
 * before the next paint: the window never shows an empty frame on its way.
 * (The routes mount after the router, once start-up is done, so the router
 * already listens when this runs; the app's router has no transitions, so the
 * new page renders at once.)
 */
function Home() {
  const connected = useSettingsStore((s) => s.isConnectedToQuorlan);
  const welcomeCompleted = useSettingsStore((s) => s.welcomeCompleted);
  const navigate = useNavigate();
  const to = homePath(connected, welcomeCompleted);
  useLayoutEffect(() => {
    void navigate(to, { replace: true });
  }, [navigate, to]);
  return null;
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

/** Every frame route: signed in and past the get-started page. */
function FrameGuard() {
  const connected = useSettingsStore((s) => s.isConnectedToQuorlan);
  const welcomeCompleted = useSettingsStore((s) => s.welcomeCompleted);
  if (!connected || !welcomeCompleted) return <Navigate to={homePath(connected, welcomeCompleted)} replace />;
  return <MainLayout />;
}

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/onboarding" element={<OnboardingRoute><OnboardingView reloadUserStores={reloadUserStores} /></OnboardingRoute>} />
      <Route path="/welcome" element={<WelcomeRoute><GetStartedView /></WelcomeRoute>} />
      <Route path="/quickchat" element={<QuickChat services={quickChatServices} />} />
      <Route element={<FrameGuard />}>
        <Route path="/chat" element={<ChatView />} />
        <Route path="/dashboard" element={<DashboardView />} />
        <Route path="/lab" element={<LabView />} />
        <Route path="/analytics" element={<AnalyticsRoute />} />
        <Route path="/savings" element={<Navigate to="/dashboard" replace />} />
        <Route path="/settings" element={<SettingsView resetUserStores={resetUserStores} />} />
        <Route path="/settings/providers" element={<ProvidersView />} />
        <Route path="/settings/providers/:slug" element={<ProviderDetailView />} />
        <Route path="/my-api-keys" element={<MyApiKeysView />} />
        <Route path="/profile" element={<main className="h-full overflow-y-auto custom-scrollbar"><ProfileView resetUserStores={resetUserStores} /></main>} />
        <Route path="/credit-balance" element={<CreditBalanceRoute autoTopup={<AutoTopupSettings />} />} />
        <Route path="/green-ai" element={<GreenAiRoute />} />
        <Route path="/knowledge" element={<KnowledgeView />} />
        <Route path="/reports" element={<ReportsHub />} />
        <Route path="/reports/klima" element={<ClimateReportView />} />
        <Route path="/reports/total" element={<TotalReportView />} />
        <Route path="/reports/models" element={<ModelDistributionView />} />
        <Route path="/reports/orvex" element={<OrvexReportView />} />
        <Route path="/reports/compliance" element={<ComplianceReportView />} />
        <Route path="/logs" element={<LogsHub />} />
        <Route path="/logs/requests" element={<RequestLogView />} />
        <Route path="/logs/audit" element={<AuditLogView />} />
        <Route path="/logs/recall" element={<RecallLogView />} />
        <Route path="/help" element={<HelpView />} />
        <Route path="/help/demo" element={<DemoMessagesView useInChat={seedComposer} />} />
      </Route>
      <Route path="*" element={<Home />} />
    </Routes>
  );
}
