import { endSchedulerTasks } from './startup/schedulerTasks';
import { StrictMode } from 'react';
import { hydrateRoot } from 'react-dom/client';
import { BrowserRouter } from 'react-router';
import { App } from './App';
import { ErrorBoundary } from '../shared/components/ErrorBoundary';
import * as host from '../bridge/host';
import { loadWebFonts } from '../shared/theme/fonts';
import { wireFeatures } from './startup/featureWiring';
import { useSettingsStore } from '../data/settings/settingsStore';
import * as credentials from '../data/secrets/credentials';
import { getDb } from '../data/db/database';
import * as outbox from '../data/outbox/outbox';
import { login } from '../data/auth/signIn';
import { syncUserIdFromIdToken } from '../data/auth/userId';
import * as catalog from '../models/api/catalog';
import { chatCompletion } from '../models/api/chatCompletion';
import { httpRequest } from '../bridge/httpRequest';
import { getCachedAllowedModels } from '../models/api/allowedModels';
import { useModelStore } from '../models/stores/modelStore';
import { parseGatewayHeaders, parseKvrBody } from '../chat/lib/gatewayHeaders';
import { useChatStore } from '../chat/stores/chatStore';
import { useStreamingStore } from '../chat/stores/streamingStore';
import { pullDelta, pullMessages } from '../data/sync/conversationPull';
import { runLogoutSteps } from '../account/session/performLogout';
import { resetUserStores } from './session/userStores';
import { useKnowledgeStore } from '../knowledge/stores/knowledgeStore';
import { extractTextFromPdf } from '../knowledge/lib/pdfText';
import '../shared/theme/styles.css';

endSchedulerTasks();

// The e2e build lets WebDriver scripts reach the bridge and the settings;
// MODE is replaced at build time, so other builds drop this branch and the name with it.
if (import.meta.env.MODE === 'e2e') {
  // What the page's console would show as errors, for the tests to read.
  const errors: string[] = [];
  const describe = (value: unknown) => (value instanceof Error ? `${value.name}: ${value.message}` : String(value));
  addEventListener('error', (e) => errors.push(`error: ${e.message || describe(e.error)}`));
  addEventListener('unhandledrejection', (e) => errors.push(`unhandled rejection: ${describe(e.reason)}`));
  const consoleError = console.error.bind(console);
  console.error = (...args: unknown[]) => {
    errors.push(`console.error: ${args.map(describe).join(' ')}`);
    consoleError(...args);
  };
  (window as unknown as Record<string, unknown>).__TVK_ERRORS__ = errors;
  (window as unknown as Record<string, unknown>).__TVK_BRIDGE__ = {
    ...host,
    settingsStore: useSettingsStore,
    credentials,
    getDb,
    outbox,
    login,
    syncUserIdFromIdToken,
    catalog,
    chatCompletion,
    httpRequest,
    getCachedAllowedModels,
    modelStore: useModelStore,
    parseGatewayHeaders,
    parseKvrBody,
    chatStore: useChatStore,
    streamingStore: useStreamingStore,
    sync: { pullDelta, pullMessages },
    logout: () => runLogoutSteps(resetUserStores),
    knowledgeStore: useKnowledgeStore,
    extractTextFromPdf,
  };
}

loadWebFonts();
wireFeatures();

// index.html already holds the loading screen the first render draws: taken
// over as it stands, nothing on screen changes and the window is not painted
// again before start-up has something new to show.
hydrateRoot(
  document.getElementById('root')!,
  <StrictMode>
    <ErrorBoundary>
      <BrowserRouter useTransitions={false}>
        <App />
      </BrowserRouter>
    </ErrorBoundary>
  </StrictMode>,
);
