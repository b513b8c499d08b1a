// The pages behind the sign-in: the frame and what it holds, and the quick
// chat. Their code (charts, math, reports) is loaded apart from the start page.
import { Navigate, Route, Routes } from 'react-router';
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
import { resetUserStores } from '../session/userStores';
import { SettingsView } from '../../settings/SettingsView';
import { AutoTopupSettings } from '../../settings/billing/AutoTopupSettings';
import { ProfileView } from '../../settings/profile/ProfileView';
import { MyApiKeysView } from '../../settings/providers/MyApiKeysView';
import { ProviderDetailView, ProvidersView } from '../../settings/providers/ProvidersView';
import { quickChatServices } from './quickChatServices';
import { HelpView } from '../../help/HelpView';
import { DemoMessagesView } from '../../help/DemoMessagesView';
import { useChatStore } from '../../chat/stores/chatStore';
import { Home } from './home';

// A demo prompt waits in the chat composer, unsent.
const seedComposer = (text: string) => useChatStore.getState().setPendingSeedPrompt({ text, autoSend: false });

/** Shown only signed in and past the get-started page (`FrameArea` sends anyone else home), or for the quick chat. */
export function FrameRoutes() {
  return (
    <Routes>
      <Route path="/quickchat" element={<QuickChat services={quickChatServices} />} />
      <Route element={<MainLayout />}>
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
