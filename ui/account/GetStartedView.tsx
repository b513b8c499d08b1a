// Shown once after the first sign-in: how the user wants to pay.
import { useState, type ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { QUORLAN_PATHS, openQuorlanUserLink } from '../data/settings/siteLinks';
import { useSettingsStore } from '../data/settings/settingsStore';
import { useI18n } from '../shared/i18n/i18n';
import { putCustomerType, type CustomerType } from './api/customerType';
import { HonestSplitExplainer } from './HonestSplitExplainer';
import { DashboardIcon, ExternalLinkIcon, GiftIcon, KeyIcon, SparklesIcon, WalletIcon } from './icons';
import { PaymentChoiceCard } from './PaymentChoiceCard';
import { TitleStrip } from './TitleStrip';

function BonusBox({ tone, badge, body }: { tone: 'success' | 'accent'; badge: string; body: string }) {
  const colours =
    tone === 'success'
      ? 'border-vanto-success/30 bg-vanto-success/10 text-vanto-success'
      : 'border-vanto-accent/30 bg-vanto-accent/10 text-vanto-accent';
  return (
    <div className={`rounded-xl border p-4 ${colours}`}>
      <p className="flex items-center gap-2 font-semibold">
        <GiftIcon />
        {badge}
      </p>
      <p className="mt-2 text-sm text-vanto-light-text dark:text-vanto-dark-text">{body}</p>
    </div>
  );
}

function Benefit({ icon, text }: { icon: ReactNode; text: string }) {
  return (
    <li className="flex items-center gap-3 text-sm">
      <span className="text-vanto-accent">{icon}</span>
      {text}
    </li>
  );
}

export function GetStartedView() {
  const { t } = useI18n();
  const navigate = useNavigate();
  const [choice, setChoice] = useState<CustomerType>('credit');
  const [saving, setSaving] = useState(false);

  const onContinue = async () => {
    setSaving(true);
    // The choice is sent but not waited on for its answer: a refusal does not stop the user.
    await putCustomerType(choice).catch(() => false);
    const s = useSettingsStore.getState();
    s.setApiMode(choice === 'api' ? 'own-key' : 'vanto-credits');
    s.setWelcomeCompleted(true);
    navigate(choice === 'api' ? '/my-api-keys' : '/chat', { replace: true });
    setSaving(false);
  };

  return (
    <div className="flex h-screen flex-col">
      <TitleStrip windowButtons={false} />
      <div className="custom-scrollbar flex-1 overflow-y-auto px-6 pb-10">
        <div className="mx-auto max-w-[1100px]">
          <div className="mt-4 text-center">
            <SparklesIcon className="mx-auto h-8 w-8 text-vanto-accent" />
            <h1 className="mt-3 text-2xl font-semibold tracking-tight">{t('getStarted.title')}</h1>
            <p className="mt-2 text-sm text-vanto-light-muted dark:text-vanto-dark-muted">{t('getStarted.subtitle')}</p>
          </div>

          <div className="mt-8 grid grid-cols-1 gap-4 md:grid-cols-3">
            <BonusBox tone="success" badge={t('onboarding.creditBonusBadge')} body={t('onboarding.creditBonusBody')} />
            <BonusBox tone="accent" badge={t('onboarding.apiBonusBadge')} body={t('onboarding.apiBonusBody')} />
            <HonestSplitExplainer variant="compact" />
          </div>

          <div className="mt-6 rounded-xl border border-vanto-light-border p-4 dark:border-vanto-dark-border">
            <h2 className="font-semibold">{t('getStarted.benefitsHeader')}</h2>
            <ul className="mt-3 space-y-2">
              <Benefit icon={<DashboardIcon />} text={t('getStarted.benefitDashboard')} />
              <Benefit icon={<WalletIcon />} text={t('getStarted.benefitCredits')} />
              <Benefit icon={<KeyIcon />} text={t('getStarted.benefitByok')} />
            </ul>
          </div>

          <h2 className="mt-8 font-semibold">{t('getStarted.pickPaymentHeader')}</h2>
          <div className="mt-3 grid grid-cols-2 gap-4">
            <PaymentChoiceCard
              selected={choice === 'credit'}
              onClick={() => setChoice('credit')}
              icon={<WalletIcon className="h-5 w-5" />}
              title={t('getStarted.payCreditTitle')}
              body={t('getStarted.payCreditBody')}
              badge={t('getStarted.payCreditBadge')}
              accent="success"
            />
            <PaymentChoiceCard
              selected={choice === 'api'}
              onClick={() => setChoice('api')}
              icon={<KeyIcon className="h-5 w-5" />}
              title={t('getStarted.payApiTitle')}
              body={t('getStarted.payApiBody')}
              accent="accent"
            />
          </div>

          <button
            type="button"
            disabled={saving}
            onClick={() => void onContinue()}
            className="mt-6 w-full rounded-lg bg-vanto-accent px-4 py-2.5 font-semibold text-vanto-dark-bg hover:bg-vanto-accent2 disabled:opacity-70"
          >
            {saving ? t('getStarted.continuing') : t('getStarted.continueCta')}
          </button>
          <div className="mt-3 text-center">
            <button
              type="button"
              onClick={() => void openQuorlanUserLink(QUORLAN_PATHS.dashboard)}
              className="inline-flex items-center gap-1 text-sm text-vanto-accent hover:underline"
            >
              {t('getStarted.openDashboard')}
              <ExternalLinkIcon className="h-3.5 w-3.5" />
            </button>
          </div>
          <p className="mt-8 text-center text-xs text-vanto-light-muted dark:text-vanto-dark-muted">{t('common.copyright')}</p>
        </div>
      </div>
    </div>
  );
}
