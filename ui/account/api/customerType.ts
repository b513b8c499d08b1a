// The account's payment method at the account site.
import { invalidateAllowedModels, invalidateAllowedModelsRich } from '../../models/api/allowedModels';
import { useModelStore } from '../../models/stores/modelStore';
import { authorizedRequest } from '../../data/settings/authorizedRequest';

export type CustomerType = 'credit' | 'api';

/** Sends the payment method; false without a token, on a failed call or a status outside 2xx. */
export async function putCustomerType(type: CustomerType): Promise<boolean> {
  try {
    const reply = await authorizedRequest('/api/me/customer-type', 'PUT', { customer_type: type });
    if (!reply || reply.status < 200 || reply.status > 299) return false;
  } catch {
    return false;
  }
  try {
    // What the account may use depends on how it pays.
    invalidateAllowedModels();
    invalidateAllowedModelsRich();
    await useModelStore.getState().loadAllowedModels();
    await useModelStore.getState().loadModels();
  } catch (e) {
    console.error('[customerType] cache invalidation/reload after switch failed:', e);
  }
  return true;
}
