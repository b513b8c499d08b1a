// Hands one feature's services to another: features never import each other.
import { setSendSources } from '../../chat/send/sendSources';
import { getBillingSettings } from '../../data/billing/billingSettings';

export function wireFeatures(): void {
  setSendSources({ getCustomerType: async () => (await getBillingSettings()).customerType });
}
