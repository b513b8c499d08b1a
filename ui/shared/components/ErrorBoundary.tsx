import { Component, type ErrorInfo, type ReactNode } from 'react';
import { SETTINGS_STORAGE_KEY } from '../display/displayPrefs';
import { translate } from '../i18n/i18n';

/** The error screen's language: the stored settings' language when it is "nb" or "en", else "en". */
export function readPersistedLanguage(): 'nb' | 'en' {
  try {
    const raw = localStorage.getItem(SETTINGS_STORAGE_KEY);
    const language = raw ? (JSON.parse(raw) as { state?: { language?: unknown } })?.state?.language : undefined;
    return language === 'nb' ? 'nb' : 'en';
  } catch {
    return 'en';
  }
}

interface State {
  hasError: boolean;
  error: unknown;
}

export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { hasError: false, error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { hasError: true, error };
  }

  componentDidCatch(_error: unknown, info: ErrorInfo): void {
    console.error('[ErrorBoundary]', info.componentStack);
  }

  render() {
    if (!this.state.hasError) return this.props.children;
    const t = (key: string) => translate(readPersistedLanguage(), key);
    const { error } = this.state;
    const message = error instanceof Error ? error.message : error ? String(error) : '';
    return (
      <div className="flex min-h-screen items-center justify-center bg-vanto-light-bg p-8 text-vanto-light-text dark:bg-vanto-dark-bg dark:text-vanto-dark-text">
        <div role="alert" className="flex max-w-lg flex-col items-center gap-4 text-center">
          <span aria-hidden="true" className="text-4xl text-vanto-warning">
            ⚠
          </span>
          <h1 className="text-xl font-semibold">{t('menu.errorTitle')}</h1>
          <p className="text-sm text-vanto-light-muted dark:text-vanto-dark-muted">{t('menu.errorBody')}</p>
          {message && (
            <pre className="custom-scrollbar max-h-40 w-full overflow-auto rounded-md border border-vanto-light-border bg-vanto-light-surface p-3 text-left font-mono text-xs whitespace-pre-wrap dark:border-vanto-dark-border dark:bg-vanto-dark-surface">
              {message}
            </pre>
          )}
          <div className="flex gap-3">
            <button
              type="button"
              className="rounded-md bg-vanto-accent px-4 py-2 text-sm font-medium text-white hover:bg-vanto-accent2"
              onClick={() => this.setState({ hasError: false, error: null })}
            >
              {t('menu.errorTryAgain')}
            </button>
            <button
              type="button"
              className="rounded-md border border-vanto-light-border px-4 py-2 text-sm font-medium dark:border-vanto-dark-border"
              onClick={() => window.location.reload()}
            >
              {t('menu.errorReload')}
            </button>
          </div>
        </div>
      </div>
    );
  }
}
