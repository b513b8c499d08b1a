import type { ChatMessage } from '../../../data/chatRecords';
import { useSettingsStore } from '../../../data/settings/settingsStore';
import { useCurrency } from '../../../shared/display/currency';
import { useI18n } from '../../../shared/i18n/i18n';
import { useChatStore } from '../../stores/chatStore';
import { useModelStore } from '../../../models/stores/modelStore';
import { useCompressionRatioDefault } from './formulas';

const price = (n: number) => (Number.isFinite(n) && n >= 0 ? n : 0);

/** Costs of one turn without and with the proxy, from text lengths and list prices per 1,000 tokens. */
export function ownKeyCosts(
  userLength: number,
  answerLength: number,
  inputPricePer1k: number,
  outputPricePer1k: number,
  compressionRatioDefault: number,
): { without: number; with: number } | null {
  const input = Math.ceil(userLength / 4);
  const output = Math.ceil(answerLength / 4);
  if (input === 0 && output === 0) return null;
  const r = Math.min(0.99, Math.max(0, compressionRatioDefault));
  const inPrice = price(inputPricePer1k);
  const outPrice = price(outputPricePer1k);
  return {
    without: (input * inPrice) / 1000 + (output * outPrice) / 1000,
    with: (input * (1 - r) * inPrice) / 1000 + (output * outPrice) / 1000,
  };
}

export function OwnKeyEstimate({ message }: { message: ChatMessage }) {
  const ownKeyDirect = useSettingsStore((s) => s.apiMode === 'own-key' && !s.useProxy);
  return ownKeyDirect && message.role === 'assistant' ? <Estimate message={message} /> : null;
}

function Estimate({ message }: { message: ChatMessage }) {
  const { t } = useI18n();
  const { formatCostPrecise: cost } = useCurrency();
  const ratio = useCompressionRatioDefault();
  const userLength = useChatStore((s) => {
    const i = s.messages.findIndex((m) => m.id === message.id);
    const before = i > 0 ? s.messages[i - 1] : undefined;
    return before?.role === 'user' ? before.content.length : null;
  });
  const selectedModelId = useChatStore((s) => s.selectedModelId);
  const model = useModelStore((s) => s.models.find((m) => m.id === selectedModelId));
  if (ratio === null || userLength === null || !model) return null;
  const costs = ownKeyCosts(userLength, message.content.length, model.inputPricePer1k, model.outputPricePer1k, ratio);
  if (!costs || (costs.without <= 0 && costs.with <= 0)) return null;
  return (
    <div className="text-xs text-vanto-light-muted dark:text-vanto-dark-muted">
      {t('costComparison.withoutVanto')}: {cost(costs.without)} / {t('costComparison.withVanto')}: {cost(costs.with)}{' '}
      <span title={t('costComparison.disclaimerEstimate')}>~</span>
    </div>
  );
}
