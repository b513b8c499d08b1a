// Starting a credit purchase and asking for a refund at the account site.
// Neither call throws: every outcome is a result code.
import { authorizedRequest } from '../settings/authorizedRequest';

export type CheckoutResult =
  | { ok: true; url: string }
  | { ok: false; code: 'unauthenticated' | 'endpoint_missing' | 'under_min' | 'server' | 'network'; message?: string };

export type RefundResult =
  | { ok: true; amountUsd: number; refundId: string }
  | { ok: false; code: 'unauthenticated' | 'endpoint_missing' | 'expired' | 'used' | 'server' | 'network'; message?: string };

const errorMessage = (e: unknown) => (e instanceof Error ? e.message : String(e));

const ok2xx = (status: number) => status >= 200 && status <= 299;

export async function createCheckout(amountUsd: number): Promise<CheckoutResult> {
  try {
    const reply = await authorizedRequest('/api/checkout/create', 'POST', { amount_usd: amountUsd });
    if (!reply) return { ok: false, code: 'unauthenticated' };
    if (reply.status === 404) return { ok: false, code: 'endpoint_missing' };
    if (reply.status === 400) return { ok: false, code: 'under_min', message: reply.body };
    if (!ok2xx(reply.status)) return { ok: false, code: 'server', message: `HTTP ${reply.status}` };
    const body = JSON.parse(reply.body) as Record<string, unknown> | null;
    const url = ['url', 'Url', 'session_url', 'SessionUrl'].map((k) => body?.[k]).find((v) => typeof v === 'string' && v !== '');
    return typeof url === 'string' ? { ok: true, url } : { ok: false, code: 'server', message: 'no url in response' };
  } catch (e) {
    return { ok: false, code: 'network', message: errorMessage(e) };
  }
}

const firstPresent = (o: Record<string, unknown> | null, keys: string[]) => {
  for (const k of keys) if (o?.[k] !== undefined && o[k] !== null) return o[k];
  return undefined;
};

export async function requestRefund(amountUsd?: number): Promise<RefundResult> {
  try {
    const reply = await authorizedRequest('/api/refund/request', 'POST', amountUsd === undefined ? {} : { amount_usd: amountUsd });
    if (!reply) return { ok: false, code: 'unauthenticated' };
    if (reply.status === 404) return { ok: false, code: 'endpoint_missing' };
    if (reply.status === 410) return { ok: false, code: 'expired' };
    if (reply.status === 409) return { ok: false, code: 'used' };
    if (!ok2xx(reply.status)) return { ok: false, code: 'server', message: `HTTP ${reply.status}` };
    const body = JSON.parse(reply.body) as Record<string, unknown> | null;
    const amount = Number(firstPresent(body, ['amount_usd', 'AmountUsd']) ?? amountUsd ?? 0);
    return { ok: true, amountUsd: amount, refundId: String(firstPresent(body, ['refund_id', 'RefundId']) ?? '') };
  } catch (e) {
    return { ok: false, code: 'network', message: errorMessage(e) };
  }
}
