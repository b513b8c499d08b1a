import { useCallback, useEffect, useRef, useState } from 'react';
import { confirmQuestion } from '../../bridge/chatCommands';
import { addProviderKey, removeProviderKey, toggleProviderKeyActive, updateProviderKey } from '../../data/settings/providerKeySync';
import {
  createProviderKey,
  deleteProviderKeyRemote,
  listProviderKeys,
  testProviderKey,
  updateProviderKeyRemote,
  type ProviderKeyInfo,
} from '../../data/settings/providerKeysClient';
import { fetchAllowedModelsRich, groupByProvider, type ProviderGroup } from '../../models/api/allowedModels';
import { fill, useI18n } from '../../shared/i18n/i18n';
import {
  CheckIcon,
  CircleAlertIcon,
  CircleCheckIcon,
  CircleXIcon,
  KeyRoundIcon,
  RefreshIcon,
  Spinner,
  TrashIcon,
  TriangleAlertIcon,
} from '../icons';
import { Card, headCellClass, localDateTime, mutedClass, Notice, PageHeader, PageLoader, Pill, primaryButtonClass } from '../ui';
import { detectKeyProvider, KEY_PLACEHOLDER, providerName } from './providerKeys';
import { SecretInput } from './SecretInput';

interface RowMessage {
  provider: string;
  ok: boolean;
  text: string;
}

export interface ApiKeyRowProps {
  keyInfo: ProviderKeyInfo;
  providerName: string;
  busy: boolean;
  message: RowMessage | null;
  onTest: () => void;
  onToggle: () => void;
  onDelete: () => void;
}

export function ApiKeyRow({ keyInfo, providerName: name, busy, message, onTest, onToggle, onDelete }: ApiKeyRowProps) {
  const { t } = useI18n();
  const status = !keyInfo.active ? (
    <Pill tone="neutral">{t('myApiKeys.statusInactive')}</Pill>
  ) : keyInfo.lastTestStatus === 'ok' ? (
    <Pill tone="success"><CheckIcon className="h-3 w-3" />{t('myApiKeys.statusOk')}</Pill>
  ) : keyInfo.lastTestStatus === 'invalid' ? (
    <Pill tone="danger"><CircleXIcon className="h-3 w-3" />{t('myApiKeys.statusInvalid')}</Pill>
  ) : (
    <Pill tone="neutral">{t('myApiKeys.statusUntested')}</Pill>
  );
  const toggleLabel = t(keyInfo.active ? 'myApiKeys.actionDeactivate' : 'myApiKeys.actionActivate');
  const iconButton = 'rounded p-1.5 hover:bg-vanto-light-surface disabled:opacity-40 dark:hover:bg-vanto-dark-bg';
  return (
    <>
      <tr className="border-t border-vanto-light-border dark:border-vanto-dark-border" data-provider={keyInfo.provider}>
        <td className="px-3 py-2 font-medium">{name}</td>
        <td className="px-3 py-2 font-mono">{keyInfo.keyPrefix || '—'}</td>
        <td className="px-3 py-2">{status}</td>
        <td className="px-3 py-2 font-mono text-xs">{localDateTime(keyInfo.lastTestedAt)}</td>
        <td className="px-3 py-2 text-right whitespace-nowrap">
          <button type="button" className={iconButton} title={t('myApiKeys.actionTest')} aria-label={t('myApiKeys.actionTest')} disabled={busy} onClick={onTest}>
            {busy ? <Spinner /> : <CircleCheckIcon />}
          </button>
          <button type="button" className={iconButton} title={toggleLabel} aria-label={toggleLabel} disabled={busy} onClick={onToggle}>
            <RefreshIcon />
          </button>
          <button type="button" className={`${iconButton} text-vanto-danger`} title={t('myApiKeys.actionDelete')} aria-label={t('myApiKeys.actionDelete')} disabled={busy} onClick={onDelete}>
            <TrashIcon />
          </button>
        </td>
      </tr>
      {message && (
        <tr>
          <td colSpan={5} role={message.ok ? 'status' : 'alert'} className={`px-3 pb-2 text-sm ${message.ok ? 'text-vanto-success' : 'text-vanto-danger'}`}>
            {message.text}
          </td>
        </tr>
      )}
    </>
  );
}

export function MyApiKeysView() {
  const { t } = useI18n();
  const [keys, setKeys] = useState<ProviderKeyInfo[]>([]);
  const [groups, setGroups] = useState<ProviderGroup[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState('');
  const [text, setText] = useState('');
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState('');
  const [busy, setBusy] = useState<string | null>(null);
  const [message, setMessage] = useState<RowMessage | null>(null);
  const live = useRef(true);

  const load = useCallback(async (force: boolean) => {
    try {
      const [list, allowed] = await Promise.all([listProviderKeys(), fetchAllowedModelsRich(force)]);
      if (!live.current) return;
      setKeys(list ?? []);
      setGroups(allowed ? groupByProvider(allowed.models) : []);
      setError('');
    } catch (e) {
      if (live.current) setError(e instanceof Error ? e.message : String(e));
    } finally {
      if (live.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    live.current = true;
    void load(false);
    return () => {
      live.current = false;
    };
  }, [load]);

  const trimmed = text.trim();
  const detected = detectKeyProvider(trimmed);
  const nameOf = (id: string) => providerName(id, groups);

  const save = async () => {
    const provider = detectKeyProvider(trimmed);
    if (!provider) {
      setSaveError(t('myApiKeys.detectUnknown'));
      return;
    }
    setSaving(true);
    setSaveError('');
    const listed = keys.some((k) => k.provider === provider);
    const result = listed ? await updateProviderKeyRemote(provider, { key: trimmed, active: true }) : await createProviderKey(provider, trimmed);
    if (!live.current) return;
    if (result) {
      // A re-pasted key is active again, in the store and in this device's copy too.
      if (listed) updateProviderKey(provider, trimmed, true);
      else addProviderKey(provider, trimmed);
      setText('');
      await load(true);
    } else {
      setSaveError(t('myApiKeys.errorSave'));
    }
    if (live.current) setSaving(false);
  };

  const rowAction = async (provider: string, action: () => Promise<RowMessage | null>) => {
    setMessage(null);
    setBusy(provider);
    try {
      const next = await action();
      if (live.current && next) setMessage(next);
    } finally {
      if (live.current) setBusy(null);
    }
  };

  const remove = async (k: ProviderKeyInfo) => {
    setMessage(null);
    if (!(await confirmQuestion(fill(t('myApiKeys.deleteConfirm'), '${provider}', nameOf(k.provider))))) return;
    await rowAction(k.provider, async () => {
      if (!(await deleteProviderKeyRemote(k.provider))) return { provider: k.provider, ok: false, text: t('myApiKeys.errorDelete') };
      removeProviderKey(k.provider);
      await load(true);
      return null;
    });
  };

  const test = (k: ProviderKeyInfo) =>
    rowAction(k.provider, async () => {
      const result = await testProviderKey(k.provider);
      if (!result) return { provider: k.provider, ok: false, text: t('myApiKeys.errorTest') };
      if (!result.ok) return { provider: k.provider, ok: false, text: result.message || t('myApiKeys.errorTest') };
      await load(true);
      return { provider: k.provider, ok: true, text: t('myApiKeys.testOk') };
    });

  const toggle = (k: ProviderKeyInfo) =>
    rowAction(k.provider, async () => {
      const target = !k.active;
      if (!(await updateProviderKeyRemote(k.provider, { active: target }))) {
        return { provider: k.provider, ok: false, text: t('myApiKeys.errorToggle') };
      }
      toggleProviderKeyActive(k.provider, target);
      await load(true);
      return null;
    });

  if (loading) return <PageLoader title={t('myApiKeys.title')} />;

  return (
    <main className="h-full overflow-y-auto custom-scrollbar" data-testid="my-api-keys">
      <div className="mx-auto max-w-[56rem] space-y-4 p-6">
        <PageHeader title={t('myApiKeys.title')} subtitle={t('myApiKeys.subtitle')} onRefresh={() => void load(true)} />
        {error && (
          <Notice tone="danger">
            <CircleAlertIcon className="mt-0.5 h-4 w-4" />
            {error}
          </Notice>
        )}
        {keys.length === 0 ? (
          <div className="rounded-xl border-2 border-dashed border-vanto-light-border p-8 text-center dark:border-vanto-dark-border">
            <KeyRoundIcon className="mx-auto mb-2 h-8 w-8 text-vanto-accent" />
            <h2 className="font-semibold">{t('myApiKeys.emptyTitle')}</h2>
            <p className={`text-sm ${mutedClass}`}>{t('myApiKeys.emptyBody')}</p>
          </div>
        ) : (
          <Card>
            <table className="w-full text-left text-sm">
              <thead>
                <tr>
                  <th className={headCellClass}>{t('myApiKeys.colProvider')}</th>
                  <th className={headCellClass}>{t('myApiKeys.colPrefix')}</th>
                  <th className={headCellClass}>{t('myApiKeys.colStatus')}</th>
                  <th className={headCellClass}>{t('myApiKeys.colLastTested')}</th>
                  <th className={`${headCellClass} text-right`}>{t('myApiKeys.colActions')}</th>
                </tr>
              </thead>
              <tbody>
                {keys.map((k) => (
                  <ApiKeyRow
                    key={k.provider}
                    keyInfo={k}
                    providerName={nameOf(k.provider)}
                    busy={busy === k.provider}
                    message={message?.provider === k.provider ? message : null}
                    onTest={() => void test(k)}
                    onToggle={() => void toggle(k)}
                    onDelete={() => void remove(k)}
                  />
                ))}
              </tbody>
            </table>
          </Card>
        )}
        <Card title={t('myApiKeys.addHeader')}>
          <p className={`mb-3 text-sm ${mutedClass}`}>{t('myApiKeys.addBody')}</p>
          <SecretInput
            value={text}
            onChange={(v) => {
              setText(v);
              setSaveError('');
            }}
            placeholder={KEY_PLACEHOLDER}
            ariaLabel={t('myApiKeys.modalKey')}
          />
          {trimmed && (
            <p className={`mt-2 flex items-center gap-1.5 text-sm ${detected ? 'text-vanto-success' : 'text-vanto-warning'}`} data-testid="key-detection">
              {detected ? <CircleCheckIcon /> : <TriangleAlertIcon />}
              {detected ? fill(t('myApiKeys.detectOk'), '${provider}', nameOf(detected)) : t('myApiKeys.detectUnknown')}
            </p>
          )}
          {saveError && <p role="alert" className="mt-2 text-sm text-vanto-danger">{saveError}</p>}
          <button type="button" className={`${primaryButtonClass} mt-3`} disabled={saving || !trimmed || !detected} onClick={() => void save()}>
            {saving && <Spinner />}
            {t('myApiKeys.modalSave')}
          </button>
        </Card>
      </div>
    </main>
  );
}
