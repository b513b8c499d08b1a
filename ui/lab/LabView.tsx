// The lab page: choose a built-in test, run or cancel it, read its log,
// verdict, metrics and chart, look at its source, export it, see its history.
import { useEffect, useMemo, useRef, useState } from 'react';
import { CartesianGrid, Legend, Line, LineChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { saveDialog, writeTextFile } from '../bridge/host';
import { logAuditEvent } from '../data/audit/auditService';
import { useSettingsStore } from '../data/settings/settingsStore';
import { useModelStore } from '../models/stores/modelStore';
import { useCurrency } from '../shared/display/currency';
import { useI18n } from '../shared/i18n/i18n';
import { getLabTests, listRecentRuns, type LabRunSummary, type LabTestDefinition } from './catalogue';
import type { LabRunOutcome } from './contract';
import { errorMessage } from './helpers';
import {
  ChevronIcon,
  ClockIcon,
  FailIcon,
  FlaskIcon,
  InfoIcon,
  PassIcon,
  SpinnerIcon,
  TestIcon,
} from './icons';
import {
  MODEL_HEADER_ROW,
  chartRows,
  exportFileName,
  exportRecord,
  formatMetricValue,
  modelRow,
  seriesColour,
  sortOverrideModels,
} from './labFormat';
import { cancelLabRun, errorPrefix, startLabRun, useLabRunStore } from './labRunStore';
import { getBuiltInTest } from './registry';

type SourceTab = 'test' | 'helpers' | 'types';

const border = 'border-vanto-light-border dark:border-vanto-dark-border';
const surface = 'bg-vanto-light-surface dark:bg-vanto-dark-surface';
const muted = 'text-vanto-light-muted dark:text-vanto-dark-muted';
// An option's label collapses runs of spaces; the columns need them kept.
const keepSpaces = (text: string) => text.replace(/ /g, '\u00a0');

export function LabView() {
  const { t, language } = useI18n();
  const { formatCostPrecise } = useCurrency();
  const isRunning = useLabRunStore((s) => s.isRunning);
  const selectedTestId = useLabRunStore((s) => s.selectedTestId);
  const output = useLabRunStore((s) => s.output);
  const theme = useSettingsStore((s) => s.theme);
  const apiMode = useSettingsStore((s) => s.apiMode);
  const providerKeys = useSettingsStore((s) => s.providerKeys);
  const allModels = useModelStore((s) => s.models);

  const [tests, setTests] = useState<LabTestDefinition[]>([]);
  const [loading, setLoading] = useState(true);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [history, setHistory] = useState<LabRunSummary[]>([]);
  const [result, setResult] = useState<LabRunOutcome | null>(null);
  const [sourceOpen, setSourceOpen] = useState(false);
  const [sourceTab, setSourceTab] = useState<SourceTab>('test');
  const [modelId, setModelId] = useState('');
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    let live = true;
    setLoading(true);
    getLabTests(language)
      .then((list) => {
        if (!live) return;
        setTests(list);
        setLoading(false);
        const { selectedTestId: chosen, setSelectedTestId } = useLabRunStore.getState();
        if (chosen === null && list.length > 0) setSelectedTestId(list[0]!.id);
      })
      .catch(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
    };
  }, [language, selectedTestId]);

  const shown = tests.find((x) => x.id === selectedTestId) ?? tests[0];
  const builtIn = shown ? getBuiltInTest(shown.id) : undefined;

  const loadHistory = (id: string) => {
    listRecentRuns(id, 5)
      .then((rows) => {
        if (mounted.current) setHistory(rows);
      })
      .catch(() => {});
  };

  const shownId = shown?.id;
  useEffect(() => {
    if (!shownId) return;
    loadHistory(shownId);
    setSourceOpen(false);
    setSourceTab('test');
  }, [shownId]);

  const overrideModels = useMemo(() => {
    void apiMode;
    void providerKeys;
    void allModels;
    return sortOverrideModels(useModelStore.getState().getAvailableModels());
  }, [apiMode, providerKeys, allModels]);

  const run = async () => {
    if (!shown || useLabRunStore.getState().isRunning) return;
    const testId = shown.id;
    setResult(null);
    const outcome = await startLabRun(shown, modelId);
    if (!outcome || !mounted.current) return;
    setResult(outcome);
    loadHistory(testId);
  };

  const exportRun = async () => {
    if (!shown || !result) return;
    try {
      const path = await saveDialog({
        defaultPath: exportFileName(shown.id, Date.now()),
        filters: [{ name: 'JSON', extensions: ['json'] }],
      });
      if (!path) return;
      await writeTextFile(path, exportRecord(shown.id, shown.name, result, new Date()));
      logAuditEvent('export', 'export.lab', shown.id).catch(() => {});
    } catch (e) {
      console.warn('[LabView] export failed:', e);
      window.alert(`${errorPrefix()}${errorMessage(e)}`);
    }
  };

  // A reload keeps the list on screen rather than flashing the spinner.
  if (loading && tests.length === 0) {
    return (
      <main className="flex h-full items-center justify-center" aria-busy="true">
        <h1 className="sr-only">{t('lab.title')}</h1>
        <SpinnerIcon className="h-6 w-6 text-vanto-accent" />
      </main>
    );
  }
  if (!shown) {
    return (
      <main className="flex h-full items-center justify-center p-8">
        <h1 className="sr-only">{t('lab.title')}</h1>
        <p className={muted}>{t('lab.noTests')}</p>
      </main>
    );
  }

  const verdictText = result ? (language === 'nb' && result.verdictNb ? result.verdictNb : result.verdict) : undefined;
  const showCost = builtIn?.meta.hitsLiveApi && builtIn.meta.estimatedCostUsd > 0;
  const showOverride = builtIn?.meta.hitsLiveApi && overrideModels.length > 0;
  const sourceText = builtIn
    ? sourceTab === 'test'
      ? builtIn.source
      : sourceTab === 'helpers'
        ? builtIn.helpersSource
        : builtIn.typesSource
    : '';
  const chart = result?.chart && result.chart.length > 0 ? chartRows(result.chart) : null;
  const dark = theme === 'dark';

  return (
    <main className="h-full overflow-y-auto">
      <div className="mx-auto flex max-w-5xl flex-col gap-4 p-6">
        <header className="flex flex-col gap-2">
          <h1 className="flex items-center gap-2 text-2xl font-semibold">
            <FlaskIcon className="h-6 w-6 text-vanto-accent" />
            {t('lab.title')}
          </h1>
          <p className={`text-sm ${muted}`}>{t('lab.intro')}</p>
          <div className={`flex items-start gap-2 rounded-md border p-3 text-sm ${border} ${surface}`}>
            <InfoIcon className="mt-0.5 h-4 w-4 shrink-0 text-vanto-accent" />
            <span>{t('lab.helpHint')}</span>
          </div>
        </header>

        <section className="relative">
          <label className="mb-1 block text-sm font-medium" id="lab-picker-label">
            {t('lab.selectTest')}
          </label>
          <button
            type="button"
            aria-labelledby="lab-picker-label"
            aria-expanded={pickerOpen}
            className={`flex w-full items-center gap-2 rounded-md border px-3 py-2 text-left ${border} ${surface}`}
            onClick={() => setPickerOpen((o) => !o)}
          >
            <TestIcon name={shown.icon} className="h-4 w-4 text-vanto-accent" />
            <span className="font-medium">{shown.name}</span>
            <span className={`text-sm ${muted}`}>· {shown.durationEstimate}</span>
            <ChevronIcon className={`ml-auto h-4 w-4 transition-transform ${pickerOpen ? 'rotate-180' : ''}`} />
          </button>
          {pickerOpen && (
            <ul
              role="listbox"
              aria-labelledby="lab-picker-label"
              className={`absolute z-20 mt-1 max-h-96 w-full overflow-y-auto rounded-md border shadow-lg ${border} bg-vanto-light-bg dark:bg-vanto-dark-bg`}
            >
              {tests.map((test) => (
                <li key={test.id} role="option" aria-selected={test.id === shown.id}>
                  <button
                    type="button"
                    className="flex w-full flex-col gap-1 px-3 py-2 text-left hover:bg-vanto-accent/10"
                    onClick={() => {
                      useLabRunStore.getState().setSelectedTestId(test.id);
                      setPickerOpen(false);
                    }}
                  >
                    <span className="flex items-center gap-2">
                      <TestIcon name={test.icon} className="h-4 w-4 text-vanto-accent" />
                      <span className="font-medium">{test.name}</span>
                      <span className={`text-sm ${muted}`}>· {test.durationEstimate}</span>
                      <span className="ml-auto rounded-full bg-vanto-success/15 px-2 py-0.5 text-xs text-vanto-success">
                        {t('lab.statusReady')}
                      </span>
                    </span>
                    <span className={`line-clamp-2 text-xs ${muted}`}>{test.summary}</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </section>

        <section className={`flex flex-col gap-3 rounded-md border p-4 text-sm ${border} ${surface}`}>
          <p>{shown.summary}</p>
          <div>
            <h2 className="mb-1 font-semibold">{t('lab.detailsLabel')}</h2>
            <p className="whitespace-pre-line">{shown.details}</p>
          </div>
          {(shown.whatItMeasures || shown.prerequisites) && (
            <div className="grid gap-3 sm:grid-cols-2">
              {shown.whatItMeasures && (
                <div>
                  <h2 className="mb-1 font-semibold">{t('lab.measuresLabel')}</h2>
                  <p className={muted}>{shown.whatItMeasures}</p>
                </div>
              )}
              {shown.prerequisites && (
                <div>
                  <h2 className="mb-1 font-semibold">{t('lab.prereqLabel')}</h2>
                  <p className={muted}>{shown.prerequisites}</p>
                </div>
              )}
            </div>
          )}
        </section>

        {showCost && (
          <p className="rounded-md border border-vanto-warning/40 bg-vanto-warning/10 px-3 py-2 text-sm">
            <strong>
              {t('lab.costEstimateLabel')}: ~{formatCostPrecise(builtIn.meta.estimatedCostUsd)}
            </strong>{' '}
            — {t('lab.costEstimateNote')}
          </p>
        )}

        {showOverride && (
          <section className="flex flex-col gap-1">
            <label htmlFor="lab-model" className="text-sm font-medium">
              {t('lab.modelOverrideLabel')}
            </label>
            <div className="relative">
              <select
                id="lab-model"
                value={modelId}
                disabled={isRunning}
                onChange={(e) => setModelId(e.target.value)}
                className={`w-full appearance-none rounded-md border py-1.5 pl-2 pr-8 font-mono text-xs text-vanto-light-text disabled:opacity-60 dark:text-vanto-dark-text ${border} ${surface}`}
              >
                <option value="">{t('lab.modelOverrideAuto')}</option>
                <option disabled>{keepSpaces(MODEL_HEADER_ROW)}</option>
                {overrideModels.map((m) => (
                  <option key={m.id} value={m.id}>
                    {keepSpaces(modelRow(m))}
                  </option>
                ))}
              </select>
              <ChevronIcon className={`pointer-events-none absolute right-2 top-1/2 h-4 w-4 -translate-y-1/2 ${muted}`} />
            </div>
            <p className={`text-xs ${muted}`}>{t('lab.modelOverrideHint')}</p>
          </section>
        )}

        <section className="flex flex-wrap items-center gap-2">
          {isRunning ? (
            <>
              <button type="button" className="rounded-md bg-vanto-danger px-4 py-2 text-sm font-medium text-white" onClick={cancelLabRun}>
                {t('lab.cancel')}
              </button>
              <span className={`flex items-center gap-2 text-sm ${muted}`}>
                <SpinnerIcon className="h-4 w-4 text-vanto-accent" />
                {t('lab.running')}
              </span>
            </>
          ) : (
            <button
              type="button"
              className="rounded-md bg-vanto-accent px-4 py-2 text-sm font-medium text-white hover:bg-vanto-accent2"
              aria-label={`${t('lab.runTest')} — ${shown.name}`}
              onClick={() => void run()}
            >
              {t('lab.runTest')}
            </button>
          )}
          {builtIn && (
            <button
              type="button"
              className={`rounded-md border px-3 py-2 text-sm ${border}`}
              title={t('lab.viewSourceHelp')}
              aria-expanded={sourceOpen}
              onClick={() => setSourceOpen((o) => !o)}
            >
              {sourceOpen ? t('lab.hideSource') : t('lab.viewSource')}
            </button>
          )}
          {result && !isRunning && (
            <>
              <button type="button" className={`rounded-md border px-3 py-2 text-sm ${border}`} onClick={() => void exportRun()}>
                {t('lab.exportJson')}
              </button>
              <span
                className={`ml-auto flex items-center gap-1 text-sm font-medium ${result.ok ? 'text-vanto-success' : 'text-vanto-danger'}`}
                data-testid="lab-status"
              >
                {result.ok ? <PassIcon /> : <FailIcon />}
                {result.ok ? t('lab.statusOk') : t('lab.statusFailed')}
                {result.durationMs > 0 && <span className={muted}>· {(result.durationMs / 1000).toFixed(2)}s</span>}
              </span>
            </>
          )}
        </section>

        {result && verdictText && !isRunning && (
          <p
            role="status"
            className={`rounded-md border px-3 py-2 text-sm ${
              result.ok ? 'border-vanto-success/40 bg-vanto-success/10' : 'border-vanto-danger/40 bg-vanto-danger/10'
            }`}
          >
            <strong>{t('lab.verdict')}:</strong> {verdictText}
          </p>
        )}

        {sourceOpen && builtIn && (
          <section className={`flex flex-col gap-2 rounded-md border p-3 ${border} ${surface}`}>
            <div role="tablist" className="flex flex-wrap gap-1">
              {(
                [
                  ['test', t('lab.testSrcLabel')],
                  ['helpers', t('lab.helpersSrcLabel')],
                  ['types', t('lab.typesSrcLabel')],
                ] as const
              ).map(([tab, label]) => (
                <button
                  key={tab}
                  type="button"
                  role="tab"
                  aria-selected={sourceTab === tab}
                  className={`rounded-md px-3 py-1 text-sm ${sourceTab === tab ? 'bg-vanto-accent text-white' : `border ${border}`}`}
                  onClick={() => setSourceTab(tab)}
                >
                  {label}
                </button>
              ))}
            </div>
            <p className={`text-xs ${muted}`}>{t('lab.sourceIntro')}</p>
            <pre
              data-testid="lab-source"
              className={`max-h-[480px] overflow-auto whitespace-pre rounded-md border p-3 font-mono text-xs ${border} bg-vanto-light-bg dark:bg-vanto-dark-bg`}
            >
              {sourceText}
            </pre>
          </section>
        )}

        <pre
          data-testid="lab-output"
          aria-live="polite"
          className={`min-h-[180px] whitespace-pre-wrap break-words rounded-md border p-3 font-mono text-xs ${border} ${surface}`}
        >
          {output || <span className={muted}>{t('lab.noResults')}</span>}
        </pre>

        {chart && (
          <section>
            <h2 className="mb-2 text-sm font-semibold">{t('lab.chartLabel')}</h2>
            <div style={{ width: '100%', height: 220 }}>
              <ResponsiveContainer width="100%" height={220}>
                <LineChart data={chart.rows}>
                  <CartesianGrid strokeDasharray="3 3" stroke={dark ? '#21262d' : '#d0d7de'} />
                  <XAxis dataKey="x" tick={{ fill: dark ? '#7d8590' : '#656d76', fontSize: 11 }} />
                  <YAxis tick={{ fill: dark ? '#7d8590' : '#656d76', fontSize: 11 }} />
                  <Tooltip
                    contentStyle={{ background: dark ? '#161b22' : '#fff', color: dark ? '#e6edf3' : '#1f2328' }}
                    labelStyle={{ color: dark ? '#e6edf3' : '#1f2328' }}
                  />
                  <Legend itemSorter={null} />
                  {chart.series.map((s, i) => (
                    <Line key={s} type="monotone" dataKey={s} stroke={seriesColour(s, i)} strokeWidth={2} dot={false} isAnimationActive={false} />
                  ))}
                </LineChart>
              </ResponsiveContainer>
            </div>
          </section>
        )}

        {result?.metrics && result.metrics.length > 0 && (
          <section>
            <h2 className="mb-2 text-sm font-semibold">{t('lab.metricsLabel')}</h2>
            <dl className="grid gap-x-6 gap-y-1 font-mono text-xs sm:grid-cols-2" data-testid="lab-metrics">
              {result.metrics.map((m, i) => (
                <div key={`${m.name}-${i}`} className="flex justify-between gap-2">
                  <dt className={muted}>{m.name}</dt>
                  <dd>
                    {formatMetricValue(m.value, language)}
                    {m.unit ? ` ${m.unit}` : ''}
                  </dd>
                </div>
              ))}
            </dl>
          </section>
        )}

        <section>
          <h2 className="mb-2 flex items-center gap-2 text-sm font-semibold">
            <ClockIcon className="h-4 w-4" />
            {t('lab.historyTitle')}
          </h2>
          {history.length === 0 ? (
            <p className={`text-sm ${muted}`}>{t('lab.historyEmpty')}</p>
          ) : (
            <ul className={`divide-y rounded-md border text-xs ${border} divide-vanto-light-border dark:divide-vanto-dark-border`} data-testid="lab-history">
              {history.map((h) => (
                <li key={h.id} className="flex items-center gap-2 px-3 py-1.5">
                  {h.ok ? <PassIcon className="h-4 w-4 shrink-0 text-vanto-success" /> : <FailIcon className="h-4 w-4 shrink-0 text-vanto-danger" />}
                  <span className="shrink-0">{new Date(h.runAt).toLocaleString(language === 'nb' ? 'nb-NO' : 'en-GB')}</span>
                  {h.durationMs !== null && <span className={`shrink-0 ${muted}`}>{(h.durationMs / 1000).toFixed(2)}s</span>}
                  <span className={`truncate font-mono ${muted}`}>{h.preview}</span>
                </li>
              ))}
            </ul>
          )}
        </section>
      </div>
    </main>
  );
}
