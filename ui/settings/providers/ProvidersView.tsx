import { useCallback, useEffect, useRef, useState } from 'react';
import { useNavigate, useParams } from 'react-router';
import { listProviderKeys, type ProviderKeyInfo } from '../../data/settings/providerKeysClient';
import {
  fetchAllowedModelsRich,
  groupByProvider,
  invalidateAllowedModelsRich,
  type AllowedModelsRichList,
  type ProviderGroup,
} from '../../models/api/allowedModels';
import { fill, useI18n } from '../../shared/i18n/i18n';
import {
  ChevronRightIcon,
  CircleAlertIcon,
  CircleCheckIcon,
  CircleXIcon,
  KeyRoundIcon,
  TriangleAlertIcon,
} from '../icons';
import { Card, headCellClass, inputClass, localDateTime, mutedClass, Notice, PageHeader, PageLoader, Pill, primaryButtonClass } from '../ui';

type Tone = 'neutral' | 'accent' | 'warning' | 'success' | 'danger';

function TypeBadge({ type }: { type?: string }) {
  const { t } = useI18n();
  if (!type) return <span className={mutedClass}>—</span>;
  if (type === 'llm') return <Pill tone="neutral">{t('providers.typeLlm')}</Pill>;
  if (type === 'aggregator') return <Pill tone="accent">{t('providers.typeAggregator')}</Pill>;
  return <Pill tone="warning">{t('providers.typeProxy')}</Pill>;
}

/** Text key and tone of a key's status in the providers list. */
export function keyStatus(key: ProviderKeyInfo | undefined): [string, Tone] | null {
  if (!key) return null;
  if (!key.active) return ['providers.statusInactive', 'neutral'];
  switch (key.lastTestStatus) {
    case 'ok':
      return ['providers.statusOk', 'success'];
    case 'invalid':
      return ['providers.statusInvalid', 'danger'];
    case 'rate_limit':
      return ['providers.statusRateLimit', 'warning'];
    case 'network_error':
      return ['providers.statusNetwork', 'warning'];
    default:
      return ['providers.statusUntested', 'neutral'];
  }
}

/** The groups the page lists: in own-key mode only those with an active key, then the search. */
export function shownProviders(groups: ProviderGroup[], keys: Record<string, ProviderKeyInfo>, ownKey: boolean, search: string): ProviderGroup[] {
  let list = ownKey ? groups.filter((g) => keys[g.provider_id]?.active) : groups;
  const q = search.trim().toLowerCase();
  if (q) list = list.filter((g) => g.provider_name.toLowerCase().includes(q) || g.provider_id.toLowerCase().includes(q));
  return list;
}

const indexKeys = (keys: ProviderKeyInfo[] | null) => Object.fromEntries((keys ?? []).map((k) => [k.provider, k]));

export function ProvidersView() {
  const { t } = useI18n();
  const navigate = useNavigate();
  const [list, setList] = useState<AllowedModelsRichList | null>(null);
  const [keys, setKeys] = useState<Record<string, ProviderKeyInfo>>({});
  const [loading, setLoading] = useState(true);
  const [refreshing, setRefreshing] = useState(false);
  const [error, setError] = useState('');
  const [search, setSearch] = useState('');
  const live = useRef(true);

  const load = useCallback(
    async (force: boolean) => {
      if (force) {
        setRefreshing(true);
        invalidateAllowedModelsRich();
      }
      setError('');
      try {
        const [allowed, keyList] = await Promise.all([fetchAllowedModelsRich(force), listProviderKeys()]);
        if (!live.current) return;
        if (!allowed) setError(t('providers.errorFetch'));
        setList(allowed);
        setKeys(indexKeys(keyList));
      } finally {
        if (live.current) {
          setLoading(false);
          setRefreshing(false);
        }
      }
    },
    [t],
  );

  useEffect(() => {
    live.current = true;
    void load(false);
    return () => {
      live.current = false;
    };
  }, []);

  if (loading) return <PageLoader title={t('providers.title')} />;

  const groups = groupByProvider(list?.models ?? []);
  const ownKey = list?.customer_type === 'api';
  const shown = shownProviders(groups, keys, ownKey, search);
  const noActiveKey = ownKey && groups.length > 0 && !Object.values(keys).some((k) => k.active);

  return (
    <main className="h-full overflow-y-auto custom-scrollbar" data-testid="providers-view">
      <div className="mx-auto max-w-[56rem] space-y-4 p-6">
        <PageHeader
          title={t('providers.title')}
          subtitle={t(ownKey ? 'providers.subtitleApi' : 'providers.subtitleCredit')}
          refreshing={refreshing}
          onRefresh={() => void load(true)}
        />
        {!noActiveKey && (
          <input type="search" className={`${inputClass} max-w-sm`} placeholder={t('providers.searchPlaceholder')} value={search} onChange={(e) => setSearch(e.target.value)} />
        )}
        {error && (
          <Notice tone="danger">
            <CircleAlertIcon className="mt-0.5 h-4 w-4" />
            {error}
          </Notice>
        )}
        {noActiveKey ? (
          <div className="rounded-xl border-2 border-dashed border-vanto-accent/60 p-8 text-center" data-testid="providers-empty-api">
            <KeyRoundIcon className="mx-auto mb-2 h-8 w-8 text-vanto-accent" />
            <h2 className="font-semibold">{t('providers.emptyApiHeading')}</h2>
            <p className={`mb-4 text-sm ${mutedClass}`}>{t('providers.emptyApiBody')}</p>
            <button type="button" className={primaryButtonClass} onClick={() => navigate('/my-api-keys')}>
              <KeyRoundIcon />
              {t('providers.addFirstProviderCta')}
            </button>
          </div>
        ) : error ? null : shown.length === 0 ? (
          <p className={`text-sm ${mutedClass}`}>{t('providers.emptySearch')}</p>
        ) : (
          <Card>
            <table className="w-full text-left text-sm">
              <thead>
                <tr>
                  <th className={headCellClass}>{t('providers.colName')}</th>
                  <th className={headCellClass}>{t('providers.colType')}</th>
                  <th className={headCellClass}>{t('providers.colModels')}</th>
                  {ownKey && <th className={headCellClass}>{t('providers.colYourKey')}</th>}
                  {ownKey && <th className={headCellClass}>{t('providers.colStatus')}</th>}
                  <th className="w-8" />
                </tr>
              </thead>
              <tbody>
                {shown.map((g) => {
                  const status = keyStatus(keys[g.provider_id]);
                  return (
                    <tr
                      key={g.provider_id}
                      className="cursor-pointer border-t border-vanto-light-border hover:bg-vanto-light-surface dark:border-vanto-dark-border dark:hover:bg-vanto-dark-bg"
                      onClick={() => navigate(`/settings/providers/${encodeURIComponent(g.provider_id)}`)}
                    >
                      <td className="px-3 py-2 font-medium">{g.provider_name}</td>
                      <td className="px-3 py-2"><TypeBadge type={g.type} /></td>
                      <td className="px-3 py-2">{g.models.length}</td>
                      {ownKey && <td className="px-3 py-2 font-mono">{keys[g.provider_id]?.keyPrefix || '—'}</td>}
                      {ownKey && <td className="px-3 py-2">{status ? <Pill tone={status[1]}>{t(status[0])}</Pill> : '—'}</td>}
                      <td className={`px-2 ${mutedClass}`}><ChevronRightIcon /></td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </Card>
        )}
        {!ownKey && shown.length > 0 && !error && (
          <Notice tone="accent">
            <KeyRoundIcon className="mt-0.5 h-4 w-4 text-vanto-accent" />
            {t('providers.creditModeHint')}
          </Notice>
        )}
      </div>
    </main>
  );
}

/** A price on the detail page: six decimals and the currency code. */
export const detailPrice = (usd: number) => `${usd.toFixed(6)} USD`;

function KeyStatusLine({ keyInfo }: { keyInfo: ProviderKeyInfo }) {
  const { t } = useI18n();
  if (!keyInfo.active) return <span className={mutedClass}>{t('providers.statusInactive')}</span>;
  const s = keyInfo.lastTestStatus;
  if (s === 'ok') return <span className="inline-flex items-center gap-1 text-vanto-success"><CircleCheckIcon />{t('providers.statusOk')}</span>;
  if (s === 'invalid') return <span className="inline-flex items-center gap-1 text-vanto-danger"><CircleXIcon />{t('providers.statusInvalid')}</span>;
  if (s === 'rate_limit' || s === 'network_error') {
    return (
      <span className="inline-flex items-center gap-1 text-vanto-warning">
        <TriangleAlertIcon />
        {t(s === 'rate_limit' ? 'providers.statusRateLimit' : 'providers.statusNetwork')}
      </span>
    );
  }
  return <span className={mutedClass}>{t('providers.statusUntested')}</span>;
}

export function ProviderDetailView() {
  const { t } = useI18n();
  const navigate = useNavigate();
  const { slug = '' } = useParams();
  const [list, setList] = useState<AllowedModelsRichList | null>(null);
  const [keyInfo, setKeyInfo] = useState<ProviderKeyInfo | null>(null);
  const [loading, setLoading] = useState(slug !== '');
  const [error, setError] = useState('');

  useEffect(() => {
    if (!slug) return;
    let live = true;
    void Promise.all([fetchAllowedModelsRich(false), listProviderKeys()]).then(([allowed, keys]) => {
      if (!live) return;
      if (!allowed) setError(t('providers.errorFetch'));
      setList(allowed);
      setKeyInfo(keys?.find((k) => k.provider === slug) ?? null);
      setLoading(false);
    });
    return () => {
      live = false;
    };
  }, [slug]);

  if (loading) return <PageLoader title={t('providers.title')} />;

  const models = (list?.models ?? []).filter((m) => m.provider_id === slug);
  const title = models[0]?.provider_name || slug;
  const ownKey = list?.customer_type === 'api';

  return (
    <main className="h-full overflow-y-auto custom-scrollbar" data-testid="provider-detail">
      <div className="mx-auto max-w-[56rem] space-y-4 p-6">
        <button type="button" className={`text-sm text-vanto-accent hover:underline`} onClick={() => navigate('/settings/providers')}>
          ← {t('providers.back')}
        </button>
        <header className="flex flex-wrap items-center gap-3">
          <h1 className="text-2xl font-semibold">{title}</h1>
          <TypeBadge type={models[0]?.provider_type} />
        </header>
        {list?.filtered_by && <p className={`text-sm ${mutedClass}`}>{fill(t('providers.filteredBy'), '${label}', list.filtered_by)}</p>}
        {error && (
          <Notice tone="danger">
            <TriangleAlertIcon className="mt-0.5 h-4 w-4" />
            {error}
          </Notice>
        )}
        <Card title={`${t('providers.detailModelsHeader')} (${models.length})`}>
          {models.length === 0 ? (
            <p className={`text-sm ${mutedClass}`}>{t('providers.detailNoModels')}</p>
          ) : (
            <div className="overflow-x-auto">
              <table className="w-full text-left text-sm">
                <thead>
                  <tr>
                    <th className={headCellClass}>{t('providers.modelCol.name')}</th>
                    <th className={headCellClass}>{t('providers.modelCol.code')}</th>
                    <th className={headCellClass}>{t('providers.modelCol.tier')}</th>
                    <th className={`${headCellClass} text-right`}>{t('providers.modelCol.input')}</th>
                    <th className={`${headCellClass} text-right`}>{t('providers.modelCol.output')}</th>
                  </tr>
                </thead>
                <tbody>
                  {models.map((m) => (
                    <tr key={m.id} className="border-t border-vanto-light-border dark:border-vanto-dark-border">
                      <td className="px-3 py-2">{m.display_name}</td>
                      <td className="px-3 py-2 font-mono text-xs">{m.id}</td>
                      <td className="px-3 py-2">{m.tier || '—'}</td>
                      <td className="px-3 py-2 text-right font-mono text-xs">{detailPrice(m.input_price_per_1k_usd)}</td>
                      <td className="px-3 py-2 text-right font-mono text-xs">{detailPrice(m.output_price_per_1k_usd)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}
        </Card>
        {ownKey ? (
          <Card title={fill(t('providers.detailKeyHeader'), '${provider}', title)}>
            {keyInfo ? (
              <div className="space-y-2 text-sm">
                <div className="flex items-center gap-3 rounded-lg bg-vanto-light-surface px-3 py-2 dark:bg-vanto-dark-bg">
                  <span className="font-mono">{keyInfo.keyPrefix || '—'}</span>
                  <KeyStatusLine keyInfo={keyInfo} />
                </div>
                {keyInfo.balanceStatus === 'ok' && keyInfo.balanceUsd !== null && (
                  <p>
                    {t('providers.balanceLabel')}: ${keyInfo.balanceUsd.toFixed(4)}
                    {keyInfo.balanceCheckedAt && (
                      <span className={`ml-2 ${mutedClass}`}>{fill(t('providers.balanceLastChecked'), '${time}', localDateTime(keyInfo.balanceCheckedAt))}</span>
                    )}
                  </p>
                )}
                <p className={mutedClass}>
                  {keyInfo.lastTestedAt ? fill(t('providers.lastTested'), '${time}', localDateTime(keyInfo.lastTestedAt)) : t('providers.notTested')} ·{' '}
                  {fill(t('providers.createdAt'), '${time}', localDateTime(keyInfo.createdAt, true))}
                </p>
              </div>
            ) : (
              <p className={`text-sm ${mutedClass}`}>{fill(t('providers.noKeyYet'), '${provider}', title)}</p>
            )}
            <button type="button" className={`${primaryButtonClass} mt-3`} onClick={() => navigate('/my-api-keys')}>
              <KeyRoundIcon />
              {t('myApiKeys.title')}
            </button>
          </Card>
        ) : (
          <Notice tone="accent">{t('providers.creditModeMessage')}</Notice>
        )}
      </div>
    </main>
  );
}
