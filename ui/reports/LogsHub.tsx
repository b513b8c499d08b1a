import { useNavigate } from 'react-router';
import { useI18n } from '../shared/i18n/i18n';
import { muted, panel, ReportPage } from './reportParts';

const CARDS = [
  { key: 'logs.requests', route: '/logs/requests', icon: '⇅' },
  { key: 'logs.audit', route: '/logs/audit', icon: '✓' },
  { key: 'logs.recall', route: '/logs/recall', icon: '↺' },
] as const;

export function LogsHubCard(props: { icon: string; title: string; description: string; route: string; comingSoon?: boolean }) {
  const navigate = useNavigate();
  const { t } = useI18n();
  return (
    <button
      type="button"
      disabled={props.comingSoon}
      onClick={() => void navigate(props.route)}
      className={`${panel} flex items-start gap-3 p-5 text-left transition hover:border-vanto-accent disabled:cursor-not-allowed disabled:opacity-50`}
    >
      <span aria-hidden className="flex h-9 w-9 shrink-0 items-center justify-center rounded-lg bg-vanto-accent/15 text-lg text-vanto-accent">{props.icon}</span>
      <span>
        <span className="block font-semibold">{props.title}</span>
        <span className={`mt-1 block text-sm ${muted}`}>{props.description}</span>
        {props.comingSoon && <span className="mt-2 inline-block rounded bg-vanto-warning/20 px-2 py-0.5 text-xs text-vanto-warning">{t('logs.comingSoon')}</span>}
      </span>
    </button>
  );
}

export function LogsHub() {
  const { t } = useI18n();
  return (
    <ReportPage title={t('logs.hubTitle')} intro={t('logs.hubSubtitle')}>
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
        {CARDS.map((c) => (
          <LogsHubCard key={c.route} icon={c.icon} title={t(`${c.key}.title`)} description={t(`${c.key}.description`)} route={c.route} />
        ))}
      </div>
    </ReportPage>
  );
}
