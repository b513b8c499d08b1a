// The conversation's context size per turn, with its mean, once there are two turns to compare.
import { lazy, Suspense } from 'react';
import { useI18n } from '../../../shared/i18n/i18n';
import { useChatStore } from '../../stores/chatStore';

const MemoryChart = lazy(() => import('./MemoryChart'));

export function MemoryGraph() {
  const { t } = useI18n();
  const points = useChatStore((s) => s.memoryPoints);
  if (points.length < 2) return null;
  const mean = points.reduce((total, p) => total + p.memory, 0) / points.length;
  if (!Number.isFinite(mean)) return null;
  return (
    <div className="flex h-20 shrink-0 flex-col border-t border-vanto-light-border px-4 pt-1 dark:border-vanto-dark-border" data-testid="memory-graph">
      <div className="text-[10px] uppercase text-vanto-light-muted dark:text-vanto-dark-muted">{t('chat.memoryGraphLabel')}</div>
      <div className="min-h-0 flex-1">
        <Suspense fallback={null}>
          <MemoryChart points={points} mean={mean} />
        </Suspense>
      </div>
    </div>
  );
}
