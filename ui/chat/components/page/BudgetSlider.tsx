// How much the gateway may trade saving for answer quality, 1 to 5.
import { useI18n } from '../../../shared/i18n/i18n';
import { useChatStore } from '../../stores/chatStore';

export function BudgetSlider() {
  const { t } = useI18n();
  const level = useChatStore((s) => s.budgetLevel);
  const levelText = t(`chat.budgetLevel${level}`);
  return (
    <div className="flex items-center gap-3 px-4 pb-2 text-xs" data-testid="budget-slider">
      <span className="shrink-0 text-vanto-success">{t('chat.budgetSaving')}</span>
      <input
        type="range"
        min={1}
        max={5}
        step={1}
        value={level}
        title={levelText}
        aria-label={`${t('chat.budgetSaving')} — ${t('chat.budgetPerformance')}`}
        aria-valuetext={levelText}
        className="min-w-0 flex-1 accent-vanto-accent"
        onChange={(e) => useChatStore.getState().setBudgetLevel(Number(e.target.value))}
      />
      <span className="shrink-0 text-vanto-accent2">{t('chat.budgetPerformance')}</span>
      <span className="w-3 shrink-0 text-center font-medium tabular-nums">{level}</span>
    </div>
  );
}
