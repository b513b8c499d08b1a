import { useI18n } from '../../shared/i18n/i18n';

/** Stands in for a view of later work: it shows the view's title. */
export function PlaceholderView({ titleKey }: { titleKey: string }) {
  const { t } = useI18n();
  return (
    <main className="flex h-full items-center justify-center p-8">
      <h1 className="text-3xl font-semibold tracking-tight">{t(titleKey)}</h1>
    </main>
  );
}
