import type { KvrRecord } from '../../../data/chatRecords';
import type { ReactNode } from 'react';
import { useI18n } from '../../../shared/i18n/i18n';
import { providerDisplayName } from './providerDisplayName';
import { safeHttpUrl, trustBand } from './trust';

interface Props {
  kvr: KvrRecord;
  modelUsed?: string;
  recallCount: number;
  keywords?: string[];
  onClose: () => void;
}

const text = (v: unknown): string | undefined => (typeof v === 'string' && v !== '' ? v : undefined);
const spaced = (name: string) => name.replace(/_/g, ' ');
const own = <T,>(table: Record<string, T>, key: string): T | undefined => (Object.hasOwn(table, key) ? table[key] : undefined);

const CHECK_NAMES: Record<string, string> = {
  confabulation: 'kvr.confabulation',
  topic_drift: 'kvr.topicDrift',
  injection: 'kvr.injection',
  fact_integrity: 'kvr.factIntegrity',
};
const DATA_SOURCES: Record<string, string> = {
  'training-data': 'kvr.modelKnowledge',
  'orvex-memory': 'kvr.orvexMemory',
  mixed: 'kvr.dataMixed',
};
const SOURCE_TYPES: Record<string, string> = {
  recall: 'kvr.sourceRecall',
  pinned_fact: 'kvr.sourcePinnedFact',
  citation: 'kvr.sourceCitation',
  web: 'kvr.sourceWeb',
  document: 'kvr.sourceDocument',
};
const SOURCE_ICONS: Record<string, string> = { recall: '🧠', pinned_fact: '📌', web: '🔗', citation: '🔗', document: '📄' };

type Status = 'passed' | 'flagged' | 'failed' | 'neutral';
const STATUS_ICON: Record<Status, { icon: string; tone: string }> = {
  passed: { icon: '✓', tone: 'text-vanto-success' },
  flagged: { icon: '⚠', tone: 'text-vanto-warning' },
  failed: { icon: '✗', tone: 'text-vanto-danger' },
  neutral: { icon: '✓', tone: 'text-vanto-light-muted dark:text-vanto-dark-muted' },
};

function StatusIcon({ status }: { status: Status }) {
  const { icon, tone } = STATUS_ICON[status];
  return (
    <span aria-hidden="true" className={`inline-block w-4 ${tone}`}>
      {icon}
    </span>
  );
}

function verdict(kvr: KvrRecord): { key: string; status: Status } {
  if (kvr.compliance === 'ok') return { key: 'kvr.complianceOk', status: 'passed' };
  if (kvr.compliance === 'failed') return { key: 'kvr.complianceFailed', status: 'failed' };
  if (kvr.compliance === 'not_applicable') return { key: 'kvr.complianceNotApplicable', status: 'neutral' };
  if (kvr.alignment === 'failed' && (kvr.sources ?? []).length === 0) return { key: 'kvr.notEvaluated', status: 'neutral' };
  if (kvr.alignment === 'flagged') return { key: 'kvr.flagged', status: 'flagged' };
  if (kvr.alignment === 'failed') return { key: 'kvr.failed', status: 'failed' };
  return { key: 'kvr.passed', status: 'passed' };
}

const checkStatus = (s: unknown): Status => (s === 'passed' || s === 'flagged' || s === 'failed' ? s : 'neutral');

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="border-t border-vanto-light-border py-1.5 dark:border-vanto-dark-border">
      <h4 className="mb-0.5 text-[11px] font-semibold uppercase text-vanto-light-muted dark:text-vanto-dark-muted">{title}</h4>
      {children}
    </section>
  );
}

export function KvrPanel({ kvr, modelUsed, recallCount, keywords = [], onClose }: Props) {
  const { t } = useI18n();
  const band = trustBand(kvr.confidence);
  const answerFrom = text(kvr.source) ?? text(modelUsed);
  const v = verdict(kvr);
  const sources = kvr.sources ?? [];
  const steps = kvr.processSteps ?? [];
  const matched = keywords.length > 0 && (
    <div>
      {t('kvr.matchedOn')}: {keywords.join(', ')}
    </div>
  );

  let dataFrom: ReactNode;
  if (kvr.dataSource) {
    dataFrom = (
      <>
        <div>{kvr.dataSourceLabel || t(own(DATA_SOURCES, kvr.dataSource) ?? 'kvr.modelKnowledge')}</div>
        {kvr.dataSourceBreakdown && (
          <div>
            ORVEX {kvr.dataSourceBreakdown.orvex_pct}% / {t('kvr.training')} {kvr.dataSourceBreakdown.training_pct}%
          </div>
        )}
        {kvr.dataSource !== 'training-data' && matched}
      </>
    );
  } else if (sources.length > 0) {
    dataFrom = (
      <>
        <ul>
          {sources.map((s, i) => (
            <SourceRow key={i} source={s} />
          ))}
        </ul>
        {kvr.sourcesStatus === 'validated' && <div>{t('kvr.sourcesValidated')}</div>}
      </>
    );
  } else if (recallCount > 0) {
    dataFrom = (
      <>
        <div>
          {t('kvr.orvexMemory')} ({recallCount})
        </div>
        {matched}
      </>
    );
  } else {
    dataFrom = <div>{t('kvr.modelKnowledge')}</div>;
  }

  return (
    <div className="text-xs" data-testid="kvr-panel">
      <div className="flex items-center gap-2 pb-1.5">
        <svg aria-hidden="true" viewBox="0 0 16 16" width="14" height="14" fill="none" stroke={band.color} strokeWidth="1.5">
          <path d="M8 1.5 2.5 3.5v4c0 3.5 2.4 6 5.5 7 3.1-1 5.5-3.5 5.5-7v-4z" />
        </svg>
        <span className="flex-1 font-semibold">{t('kvr.title')}</span>
        <button type="button" aria-label={t('kvr.close')} onClick={onClose}>
          ×
        </button>
      </div>
      {answerFrom && (
        <Section title={t('kvr.answerFrom')}>
          <div>{providerDisplayName(answerFrom)}</div>
        </Section>
      )}
      <Section title={t('kvr.confidence')}>
        <div>
          {kvr.confidence}% — {t(band.labelKey)}
        </div>
        <div className="mt-1 h-1.5 overflow-hidden rounded-full bg-vanto-light-border dark:bg-vanto-dark-border">
          <div className="h-full" style={{ width: `${Math.min(100, Math.max(0, kvr.confidence))}%`, background: band.color }} />
        </div>
      </Section>
      <Section title={t('kvr.alignment')}>
        <div>
          <StatusIcon status={v.status} />
          {t(v.key)}
        </div>
        {(kvr.alignmentChecks ?? []).map((c, i) => {
          const name = typeof c.name === 'string' ? c.name : '';
          const label = own(CHECK_NAMES, name);
          return (
            <div key={i}>
              <StatusIcon status={checkStatus(c.status)} />
              {label ? t(label) : spaced(name)}
              {typeof c.value === 'number' && ` ${(c.value * 100).toFixed(0)}%`}
            </div>
          );
        })}
      </Section>
      <Section title={t('kvr.dataFrom')}>{dataFrom}</Section>
      {steps.length > 0 && (
        <Section title={t('kvr.process')}>
          {steps.map((step, i) => (
            <div key={i}>
              <StatusIcon status="passed" />
              {spaced(String(step))}
            </div>
          ))}
        </Section>
      )}
      <div className="flex justify-between border-t border-vanto-light-border pt-1.5 text-vanto-light-muted dark:border-vanto-dark-border dark:text-vanto-dark-muted">
        <span>{t('kvr.poweredBy')}</span>
        <button type="button" className="underline" onClick={onClose}>
          {t('kvr.close')}
        </button>
      </div>
    </div>
  );
}

function SourceRow({ source }: { source: Record<string, unknown> }) {
  const { t } = useI18n();
  const type = text(source.type) ?? '';
  const url = safeHttpUrl(source.url);
  const keywords = Array.isArray(source.keywords) ? source.keywords.filter((k): k is string => typeof k === 'string') : [];
  let body: ReactNode;
  if (url) {
    body = (
      <a href={url} target="_blank" rel="noopener noreferrer" className="text-vanto-accent underline">
        {text(source.title) ?? url}
      </a>
    );
  } else if (type === 'recall' && source.turn !== undefined && source.turn !== null) {
    body = `${t('kvr.sourceRecall')} ${String(source.turn)}`;
  } else if (type === 'pinned_fact') {
    body = `${t('kvr.sourcePinnedFact')}: ${text(source.category) ?? ''} ${text(source.value) ?? ''}`.trimEnd();
  } else {
    body = t(own(SOURCE_TYPES, type) ?? 'kvr.sources');
  }
  return (
    <li>
      <span aria-hidden="true" className="mr-1">
        {own(SOURCE_ICONS, type) ?? '•'}
      </span>
      {body}
      {keywords.length > 0 && ` (${keywords.join(', ')})`}
    </li>
  );
}
