// The entry to the climate, usage, model, savings and compliance reports.
import type { ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { useI18n } from '../shared/i18n/i18n';
import { muted, panel } from './cards';
import { BarChartIcon, FileTextIcon, LeafIcon, PieIcon, ShieldIcon, ZapIcon } from './icons';

const CARDS: { key: string; route: string; icon: ReactNode }[] = [
  { key: 'klima', route: '/reports/klima', icon: <LeafIcon className="h-6 w-6 text-vanto-success" /> },
  { key: 'total', route: '/reports/total', icon: <BarChartIcon className="h-6 w-6 text-vanto-accent" /> },
  { key: 'models', route: '/reports/models', icon: <PieIcon className="h-6 w-6 text-vanto-accent2" /> },
  { key: 'orvex', route: '/reports/orvex', icon: <ZapIcon className="h-6 w-6 text-vanto-warning" /> },
  { key: 'compliance', route: '/reports/compliance', icon: <ShieldIcon className="h-6 w-6 text-vanto-accent" /> },
];

export function ReportsHub() {
  const { t } = useI18n();
  return (
    <main className="h-full overflow-y-auto p-6" data-testid="reports-hub">
      <h1 className="flex items-center gap-2 text-2xl font-semibold">
        <FileTextIcon className="h-6 w-6" />
        {t('reports.hubTitle')}
      </h1>
      <p className={`mt-1 text-sm ${muted}`}>{t('reports.hubSubtitle')}</p>
      <div className="mt-5 grid grid-cols-1 gap-3 md:grid-cols-2">
        {CARDS.map((c) => (
          <ReportCard
            key={c.key}
            icon={c.icon}
            title={t(`reports.${c.key}.title`)}
            description={t(`reports.${c.key}.description`)}
            route={c.route}
          />
        ))}
      </div>
    </main>
  );
}

export function ReportCard({
  icon,
  title,
  description,
  route,
  comingSoon = false,
}: {
  icon: ReactNode;
  title: string;
  description: string;
  route: string;
  comingSoon?: boolean;
}) {
  const { t } = useI18n();
  const navigate = useNavigate();
  return (
    <button
      type="button"
      disabled={comingSoon}
      onClick={() => navigate(route)}
      className={`${panel} flex items-start gap-3 text-left transition-colors hover:border-vanto-accent disabled:cursor-not-allowed disabled:opacity-50 disabled:hover:border-vanto-light-border`}
    >
      {icon}
      <span className="min-w-0">
        <span className="block font-semibold">{title}</span>
        <span className={`mt-1 block text-sm ${muted}`}>{description}</span>
        {comingSoon && <span className="mt-2 inline-block rounded bg-vanto-warning/15 px-2 py-0.5 text-xs text-vanto-warning">{t('reports.comingSoon')}</span>}
      </span>
    </button>
  );
}
