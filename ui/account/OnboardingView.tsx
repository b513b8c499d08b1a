// The sign-in page: browser sign-in, or the completion of one that began in
// the browser and came back as a deep link with a hand-off code.
import { useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { QUORLAN_PATHS, openExternal } from '../data/settings/siteLinks';
import { useSettingsStore } from '../data/settings/settingsStore';
import { listenDeeplinkReceived, takeLaunchDeeplink } from '../bridge/host';
import { useI18n } from '../shared/i18n/i18n';
import { handoffCodeOf } from './deepLink';
import { ExternalLinkIcon } from './icons';
import { TitleStrip } from './TitleStrip';
import { routeAfterSignIn, useOnboardingSignIn } from './useOnboardingSignIn';

const settings = () => useSettingsStore.getState();

/**
 * Hand-off codes offered by deep links while this page is mounted. A code
 * came from outside the app, so it waits for the user's confirmation.
 */
function useHandoffOffers(): { offered: string | null; take: () => string | null; dismiss: () => void } {
  const [offered, setOffered] = useState<string | null>(null);
  const started = useRef(false);

  useEffect(() => {
    let active = true;
    const consider = (candidate: unknown) => {
      if (!active || started.current) return;
      const code = handoffCodeOf(candidate);
      if (code && !settings().isConnectedToQuorlan) setOffered(code);
    };
    takeLaunchDeeplink().then(consider, () => {});
    let stop: (() => void) | null = null;
    listenDeeplinkReceived((e) => consider(e.payload)).then(
      (unlisten) => (active ? (stop = unlisten) : unlisten()),
      () => {},
    );
    return () => {
      active = false;
      stop?.();
    };
  }, []);

  return {
    offered,
    take: () => {
      if (!offered || started.current) return null;
      // One hand-off sign-in per mounting of the page.
      started.current = true;
      setOffered(null);
      return offered;
    },
    dismiss: () => setOffered(null),
  };
}

function HandoffConfirmPanel({ onConfirm, onDismiss }: { onConfirm: () => void; onDismiss: () => void }) {
  const { t } = useI18n();
  return (
    <section
      role="alertdialog"
      aria-labelledby="handoff-title"
      className="mt-6 rounded-lg border border-vanto-accent/50 bg-vanto-accent/10 p-4 text-left"
    >
      <h2 id="handoff-title" className="font-semibold">
        {t('onboarding.handoffTitle')}
      </h2>
      <p className="mt-1 text-sm text-vanto-light-muted dark:text-vanto-dark-muted">{t('onboarding.handoffBody')}</p>
      <div className="mt-3 flex justify-end gap-2">
        <button
          type="button"
          onClick={onDismiss}
          className="rounded px-3 py-1.5 text-sm text-vanto-light-muted hover:bg-vanto-light-surface dark:text-vanto-dark-muted dark:hover:bg-vanto-dark-surface"
        >
          {t('common.cancel')}
        </button>
        <button
          type="button"
          onClick={onConfirm}
          className="rounded bg-vanto-accent px-3 py-1.5 text-sm font-semibold text-vanto-dark-bg hover:bg-vanto-accent2"
        >
          {t('onboarding.handoffConfirm')}
        </button>
      </div>
    </section>
  );
}

function SigninTracePanel({ lines, onClear }: { lines: string[]; onClear: () => void }) {
  const [open, setOpen] = useState(false);
  if (!lines.length) return null;
  const copy = () => navigator.clipboard?.writeText(lines.join('\n')).catch(() => {});
  return (
    <div className="mt-6 text-left">
      <button
        type="button"
        onClick={() => setOpen((o) => !o)}
        className="text-[10px] uppercase tracking-wide text-vanto-light-muted hover:text-vanto-accent dark:text-vanto-dark-muted"
      >
        {open ? 'skjul' : 'vis'} signin-trace ({lines.length})
      </button>
      {open && (
        <div className="mt-2 rounded border border-vanto-light-border dark:border-vanto-dark-border">
          <pre className="custom-scrollbar max-h-64 overflow-auto p-2 font-mono text-[11px] leading-snug whitespace-pre-wrap">
            {lines.join('\n')}
          </pre>
          <div className="flex justify-end gap-2 border-t border-vanto-light-border p-1 text-xs dark:border-vanto-dark-border">
            <button type="button" onClick={copy} className="px-2 py-0.5 hover:text-vanto-accent">
              Kopier
            </button>
            <button type="button" onClick={onClear} className="px-2 py-0.5 hover:text-vanto-danger">
              Tøm
            </button>
          </div>
        </div>
      )}
    </div>
  );
}

export function OnboardingView({ reloadUserStores }: { reloadUserStores: () => Promise<unknown> }) {
  const { t } = useI18n();
  const navigate = useNavigate();
  const connected = useSettingsStore((s) => s.isConnectedToQuorlan);
  const welcomeCompleted = useSettingsStore((s) => s.welcomeCompleted);
  const { phase, errorKey, trace, addTrace, clearTrace, handleSignIn, cancel } = useOnboardingSignIn(reloadUserStores);
  const handoff = useHandoffOffers();

  useEffect(() => {
    addTrace(`OnboardingView mounted (isConnectedToQuorlan=${settings().isConnectedToQuorlan})`);
    return () => addTrace('OnboardingView unmounting');
  }, [addTrace]);

  useEffect(() => {
    if (!connected) return;
    const target = routeAfterSignIn();
    addTrace(`connected — navigate(${target}) (isConnectedToQuorlan=${connected}, welcomeCompleted=${welcomeCompleted})`);
    navigate(target, { replace: true });
  }, [connected, welcomeCompleted, navigate, addTrace]);

  const busy = phase === 'opening' || phase === 'awaiting';
  const buttonLabel =
    phase === 'opening' ? t('onboarding.signingIn') : phase === 'awaiting' ? t('onboarding.awaitingCallback') : t('onboarding.cta');

  const confirmHandoff = () => {
    const code = handoff.take();
    if (code) void handleSignIn(code);
  };

  return (
    <div className="flex h-screen flex-col">
      <TitleStrip windowButtons />
      <div className="custom-scrollbar flex flex-1 items-center justify-center overflow-y-auto p-6">
        <div className="w-full max-w-md text-center">
          <div className="mx-auto flex h-16 w-16 items-center justify-center rounded-2xl bg-[#00b4d8]/20 text-3xl font-bold text-[#00b4d8]">
            V
          </div>
          <h1 className="mt-6 text-2xl font-semibold tracking-tight">{t('onboarding.title')}</h1>
          <p className="mt-2 text-sm text-vanto-light-muted dark:text-vanto-dark-muted">{t('onboarding.subtitle')}</p>

          {handoff.offered && !busy && <HandoffConfirmPanel onConfirm={confirmHandoff} onDismiss={handoff.dismiss} />}

          <button
            type="button"
            disabled={busy}
            onClick={() => void handleSignIn()}
            className="mt-6 w-full rounded-lg bg-vanto-accent px-4 py-2.5 font-semibold text-vanto-dark-bg hover:bg-vanto-accent2 disabled:cursor-wait disabled:opacity-70"
          >
            {buttonLabel}
          </button>
          {phase === 'awaiting' && (
            <p className="mt-3 text-sm text-vanto-light-muted dark:text-vanto-dark-muted">{t('onboarding.browserHint')}</p>
          )}
          {busy && (
            <button
              type="button"
              onClick={() => void cancel()}
              className="mt-2 text-sm text-vanto-light-muted underline-offset-2 hover:underline dark:text-vanto-dark-muted"
            >
              {t('onboarding.cancel')}
            </button>
          )}
          {phase === 'error' && errorKey && (
            <p role="alert" className="mt-3 text-sm text-vanto-danger">
              {t(errorKey)}
            </p>
          )}

          <p className="mt-8 text-sm text-vanto-light-muted dark:text-vanto-dark-muted">{t('onboarding.noAccount')}</p>
          <button
            type="button"
            onClick={() => void openExternal(QUORLAN_PATHS.register)}
            className="mt-2 inline-flex items-center gap-2 rounded-lg border border-vanto-light-border px-4 py-2 text-sm hover:border-vanto-accent dark:border-vanto-dark-border"
          >
            {t('onboarding.createAccount')}
            <ExternalLinkIcon className="h-3.5 w-3.5" />
          </button>
          <p className="mt-8 text-xs text-vanto-light-muted dark:text-vanto-dark-muted">{t('common.copyright')}</p>
          <SigninTracePanel lines={trace} onClear={clearTrace} />
        </div>
      </div>
    </div>
  );
}
