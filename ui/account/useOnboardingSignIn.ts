// The sign-in page's sequence: sign in (browser or hand-off code), make the
// token's user the current user, mark the page connected and move on.
import { useCallback, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { logAuditEvent } from '../data/audit/auditService';
import { claimEmail, claimSubject, getIdTokenClaims } from '../data/auth/idToken';
import { fetchProfile, fetchVantoKey } from '../data/auth/profile';
import { logout } from '../data/auth/session';
import { cancelLogin, login, signInWithHandoffCode } from '../data/auth/signIn';
import { startSilentRenewTimer } from '../data/auth/silentRenew';
import { carryForwardHistoryOnLogin } from '../data/auth/userId';
import { loadSetting, saveSetting } from '../data/access/settingsTable';
import { hydrateSecretsFromKeychain } from '../data/settings/hydrateSecrets';
import { useSettingsStore } from '../data/settings/settingsStore';
import { currentWindowOperation } from '../bridge/host';
import { errorMessage, signInErrorKey } from './signInErrors';
import { appendSigninTrace, clearSigninTrace, loadSigninTrace } from './signinTrace';

export type SignInPhase = 'idle' | 'opening' | 'awaiting' | 'error';

const BACKGROUND_LIMIT_MS = 10_000;
const settings = () => useSettingsStore.getState();

/** Resolves with the work's value, or with null once `ms` have passed first. */
function withinLimit<T>(work: Promise<T>, ms: number): Promise<T | null> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<null>((resolve) => {
    timer = setTimeout(() => resolve(null), ms);
  });
  return Promise.race([work, late]).finally(() => clearTimeout(timer));
}

export async function focusTvkWindow(): Promise<void> {
  try {
    await currentWindowOperation('unminimize').catch(() => {});
    await currentWindowOperation('set_focus');
  } catch (e) {
    console.error('[onboarding] focus TVK window failed:', e);
  }
}

export function routeAfterSignIn(): '/chat' | '/welcome' {
  return settings().welcomeCompleted ? '/chat' : '/welcome';
}

/** Writes the signed-in user as the current user and checks that it stuck. */
async function writeIdentity(userId: string, email: string): Promise<void> {
  await carryForwardHistoryOnLogin(userId, email);
  await saveSetting('USER_ID', userId);
  await saveSetting('USER_EMAIL', email);
  const readBack = (await loadSetting('USER_ID')) ?? '';
  if (readBack !== userId) {
    throw new Error(`USER_ID write verification failed (wrote "${userId}", read back "${readBack}")`);
  }
}

// A sign-in that stops after its tokens were stored must not leave them:
// the next start would find a session under the previous user, or under none.
async function signOutAfterAbort(): Promise<void> {
  try {
    await logout();
  } catch (e) {
    console.error('[onboarding] sign-out after an aborted sign-in failed:', e);
  }
}

// Work after the page has moved on; each failure only logged.
function afterSignInInBackground(reloadUserStores: () => Promise<unknown>): void {
  reloadUserStores().catch((e) => console.error('[onboarding] store reload failed:', e));
  logAuditEvent('auth', 'auth.login.success').catch((e) => console.error('[onboarding] audit event failed:', e));
  withinLimit(fetchVantoKey(), BACKGROUND_LIMIT_MS).then(
    (key) => {
      if (key) settings().setVantoApiKey(key);
      else console.warn('[onboarding] No VANTO key returned within 10s — user must set manually');
    },
    (e) => console.error('[onboarding] fetchVantoKey failed:', e),
  );
  withinLimit(fetchProfile(), BACKGROUND_LIMIT_MS).then(
    (profile) => {
      // Without the balance every model shows as low on balance until the next start.
      if (profile) settings().setCreditBalance(profile.creditBalance);
      const language = profile?.preferredLanguage;
      if ((language === 'en' || language === 'nb') && language !== settings().language) settings().setLanguage(language);
    },
    (e) => console.error('[onboarding] fetchProfile failed:', e),
  );
}

/** `reloadUserStores` fills the stores of the signed-in user's records; the app layer supplies it. */
export function useOnboardingSignIn(reloadUserStores: () => Promise<unknown>) {
  const navigate = useNavigate();
  const [phase, setPhase] = useState<SignInPhase>('idle');
  const [errorKey, setErrorKey] = useState('');
  const [trace, setTrace] = useState<string[]>(loadSigninTrace);
  const traceRef = useRef(trace);
  const signingIn = useRef(false);
  // A cancelled attempt that fails after a newer one began must not touch the newer one's state.
  const latestAttempt = useRef(0);

  const addTrace = useCallback((text: string) => {
    traceRef.current = appendSigninTrace(traceRef.current, text);
    setTrace(traceRef.current);
  }, []);

  const clearTrace = useCallback(() => {
    traceRef.current = clearSigninTrace();
    setTrace(traceRef.current);
  }, []);

  const fail = useCallback((key: string) => {
    setPhase('error');
    setErrorKey(key);
  }, []);

  const finishOnboarding = useCallback(() => {
    startSilentRenewTimer();
    navigate(routeAfterSignIn(), { replace: true });
  }, [navigate]);

  const handleSignIn = useCallback(
    async (handoffCode?: string) => {
      if (signingIn.current) return;
      signingIn.current = true;
      const attempt = ++latestAttempt.current;
      const isLatest = () => attempt === latestAttempt.current;
      setErrorKey('');
      setPhase('opening');
      try {
        try {
          sessionStorage.removeItem('tvk_oidc_state');
          sessionStorage.removeItem('tvk_oidc_code_verifier');
        } catch {
          // Nothing left to clean.
        }
        console.info('handleSignIn START — clearing previous trace');
        clearTrace();
        addTrace('handleSignIn START — phase=opening');
        setPhase('awaiting');
        if (handoffCode) {
          addTrace('phase=awaiting → signInWithHandoffCode() (seamless SSO)');
          await signInWithHandoffCode(handoffCode);
          addTrace('signInWithHandoffCode() resolved — tokens persisted to keychain');
        } else {
          addTrace('phase=awaiting → calling login()');
          await login();
          addTrace('login() resolved — tokens persisted to keychain');
        }
        await focusTvkWindow();
        addTrace('focusTvkWindow done');

        const claims = await getIdTokenClaims();
        const sub = claimSubject(claims);
        addTrace(`getIdTokenClaims done — sub=${sub ? sub.slice(0, 12) : 'NULL'}`);
        const email = claimEmail(claims);
        if (!sub) {
          addTrace('ABORT: id_token missing sub claim');
          console.error('[onboarding] id_token missing sub claim — aborting sign-in');
          await signOutAfterAbort();
          fail('onboarding.error');
          return;
        }

        addTrace('writing USER_ID/USER_EMAIL to SQLite');
        try {
          await writeIdentity(sub, email);
        } catch (e) {
          addTrace(`ABORT: SQLite write failed — ${errorMessage(e)}`);
          console.error('[onboarding] SQLite identity write failed:', e);
          await signOutAfterAbort();
          fail('onboarding.errorDbWrite');
          return;
        }
        addTrace('SQLite USER_ID/USER_EMAIL written + verified');
        settings().setConnectedToQuorlan(true);
        addTrace('setConnectedToQuorlan(true) called');
        if (email) settings().setUserEmail(email);

        try {
          await hydrateSecretsFromKeychain();
        } catch (e) {
          console.error('[onboarding] hydrateSecretsFromKeychain failed:', e);
        }
        addTrace('hydrateSecretsFromKeychain completed');
        finishOnboarding();
        addTrace('finishOnboarding() returned — navigate(/chat) fired');
        afterSignInInBackground(reloadUserStores);
      } catch (e) {
        const message = errorMessage(e);
        addTrace(`CATCH: ${message.slice(0, 120)}`);
        console.error('[onboarding] Sign-in failed:', e);
        if (isLatest()) fail(signInErrorKey(message));
      } finally {
        addTrace('handleSignIn FINALLY (signingInRef = false)');
        if (isLatest()) signingIn.current = false;
      }
    },
    [addTrace, clearTrace, fail, finishOnboarding, reloadUserStores],
  );

  const cancel = useCallback(async () => {
    try {
      await cancelLogin();
    } catch (e) {
      console.error('[onboarding] cancelLogin failed:', e);
    }
    signingIn.current = false;
    setPhase('idle');
    setErrorKey('');
  }, []);

  return { phase, errorKey, trace, addTrace, clearTrace, handleSignIn, cancel };
}
