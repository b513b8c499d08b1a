// The account-site calls that only the settings tabs make: payment method,
// auto top-up and the e-mail notification switches.
import { invalidateBillingSettings } from '../../data/billing/billingSettings';
import { enqueueOutbox, removeQueued } from '../../data/outbox/outbox';
import { authorizedRequest } from '../../data/settings/authorizedRequest';
import { invalidateAllowedModels, invalidateAllowedModelsRich } from '../../models/api/allowedModels';
import { useModelStore } from '../../models/stores/modelStore';

export type CustomerTypeTarget = 'api' | 'credit';

export interface AutoTopupState {
  enabled: boolean;
  triggerUsd: number;
  lastPurchaseUsd: number | null;
}

export interface AutoTopupResult {
  ok: boolean;
  status: number;
  error?: string;
  message?: string;
}

export interface NotificationPreferences {
  emailWarn: boolean;
  emailCritical: boolean;
  emailEmpty: boolean;
  emailBonusHalfBurned: boolean;
}

export const DEFAULT_NOTIFICATION_PREFERENCES: NotificationPreferences = {
  emailWarn: true,
  emailCritical: true,
  emailEmpty: true,
  emailBonusHalfBurned: false,
};

const AUTOTOPUP_PATH = '/api/me/autotopup';
const NOTIFICATIONS_PATH = '/api/me/notification-preferences';
const AUTOTOPUP_KIND = 'autotopup';

type Json = Record<string, unknown>;
const isOk = (status: number) => status >= 200 && status <= 299;
const isObject = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);

function parseObject(body: string): Json | null {
  try {
    const v: unknown = JSON.parse(body);
    return isObject(v) ? v : null;
  } catch {
    return null;
  }
}

const either = (o: Json, a: string, b: string): unknown => (o[a] !== undefined ? o[a] : o[b]);

export async function putCustomerType(type: CustomerTypeTarget): Promise<boolean> {
  try {
    const reply = await authorizedRequest('/api/me/customer-type', 'PUT', { customer_type: type });
    if (!reply || !isOk(reply.status)) return false;
  } catch {
    return false;
  }
  try {
    invalidateBillingSettings();
    invalidateAllowedModels();
    invalidateAllowedModelsRich();
    const models = useModelStore.getState();
    await models.loadAllowedModels();
    await models.loadModels();
  } catch (e) {
    console.warn('[customerType] cache invalidation/reload after switch failed:', e);
  }
  return true;
}

export function parseAutoTopup(o: Json): AutoTopupState {
  const trigger = Number(either(o, 'trigger_usd', 'TriggerUsd') ?? 0);
  const last = either(o, 'last_purchase_usd', 'LastPurchaseUsd');
  return {
    enabled: Boolean(either(o, 'enabled', 'Enabled')),
    triggerUsd: Number.isFinite(trigger) ? trigger : 0,
    lastPurchaseUsd: typeof last === 'number' ? last : null,
  };
}

export async function fetchAutoTopup(): Promise<AutoTopupState | null> {
  try {
    const reply = await authorizedRequest(AUTOTOPUP_PATH, 'GET');
    if (!reply || !isOk(reply.status)) return null;
    const o = parseObject(reply.body);
    return o ? parseAutoTopup(o) : null;
  } catch {
    return null;
  }
}

function queueAutoTopup(enabled: boolean): Promise<unknown> {
  return enqueueOutbox({
    endpoint: AUTOTOPUP_PATH,
    method: 'PUT',
    body: { enabled },
    kind: AUTOTOPUP_KIND,
    dedupeKey: AUTOTOPUP_KIND,
  }).catch((e: unknown) => console.warn('[autoTopup] queueing failed:', e));
}

const isRetryLater = (status: number) => status >= 500 || status === 408 || status === 429;

export async function putAutoTopup(enabled: boolean): Promise<AutoTopupResult> {
  let reply;
  try {
    reply = await authorizedRequest(AUTOTOPUP_PATH, 'PUT', { enabled });
  } catch (e) {
    console.warn('[autoTopup] PUT threw, queueing for retry', e);
    await queueAutoTopup(enabled);
    return { ok: false, status: 0, error: 'network_queued' };
  }
  if (!reply) return { ok: false, status: 0, error: 'no_token' };
  if (isOk(reply.status)) {
    // A queued older change must never replay over the one just accepted.
    await removeQueued(AUTOTOPUP_KIND, AUTOTOPUP_KIND).catch((e: unknown) =>
      console.warn('[autoTopup] could not drop queued changes:', e),
    );
    return { ok: true, status: reply.status };
  }
  const body = parseObject(reply.body) ?? {};
  const text = (v: unknown) => (typeof v === 'string' ? v : undefined);
  const error = text(either(body, 'error', 'Error'));
  const message = text(either(body, 'message', 'Message'));
  console.warn('[autoTopup] PUT failed', { status: reply.status, error, message, body: reply.body });
  if (isRetryLater(reply.status)) await queueAutoTopup(enabled);
  return { ok: false, status: reply.status, error, message };
}

export function parseNotificationPreferences(o: Json): NotificationPreferences {
  const flag = (name: keyof NotificationPreferences) => {
    const snake = name.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`);
    const pascal = name.charAt(0).toUpperCase() + name.slice(1);
    const v = o[name] ?? o[snake] ?? o[pascal];
    return typeof v === 'boolean' ? v : DEFAULT_NOTIFICATION_PREFERENCES[name];
  };
  return {
    emailWarn: flag('emailWarn'),
    emailCritical: flag('emailCritical'),
    emailEmpty: flag('emailEmpty'),
    emailBonusHalfBurned: flag('emailBonusHalfBurned'),
  };
}

export async function fetchNotificationPreferences(): Promise<NotificationPreferences | null> {
  try {
    const reply = await authorizedRequest(NOTIFICATIONS_PATH, 'GET');
    if (!reply || !isOk(reply.status)) return null;
    const o = parseObject(reply.body);
    return o ? parseNotificationPreferences(o) : null;
  } catch {
    return null;
  }
}

export async function saveNotificationPreferences(prefs: NotificationPreferences): Promise<boolean> {
  try {
    const reply = await authorizedRequest(NOTIFICATIONS_PATH, 'PUT', { ...prefs });
    return !!reply && isOk(reply.status);
  } catch {
    return false;
  }
}
