// Hands one feature's services to another: features never import each other.
import { provideFormulas } from '../../chat/components/messages/formulas';
import { setSendSources } from '../../chat/send/sendSources';
import { getBillingSettings } from '../../data/billing/billingSettings';
import { getFormulas } from '../../data/billing/greenAiFormulas';
import { useKnowledgeStore } from '../../knowledge/stores/knowledgeStore';

export function wireFeatures(): void {
  setSendSources({
    getCustomerType: async () => (await getBillingSettings()).customerType,
    getPinnedContent: async () => useKnowledgeStore.getState().getPinnedContent(),
  });
  provideFormulas(getFormulas);
}
