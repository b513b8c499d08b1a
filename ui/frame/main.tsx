import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import * as host from './host';
import './styles.css';

// The e2e build lets WebDriver scripts reach the bridge; MODE is replaced at
// build time, so other builds drop this branch and the name with it.
if (import.meta.env.MODE === 'e2e') {
  (window as unknown as Record<string, unknown>).__TVK_BRIDGE__ = host;
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
