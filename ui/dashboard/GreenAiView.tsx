// Saved tokens as energy, water, CO2 and trees: the user's own, or a
// projection for a number of requests a day.
import { useEffect, useState, type ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { getFormulas, type GreenAiFormulas } from '../data/billing/greenAiFormulas';
import { scaleUnit } from '../shared/display/scaled';
import { fill, useI18n } from '../shared/i18n/i18n';
import type { ChatFigures } from './chatFigures';
import { muted, panel, primaryButton } from './cards';
import {
  compressionPercent,
  equivalents,
  heroCo2,
  personalFigures,
  personalTiles,
  savedServers,
  scaleFigures,
  SIMULATOR,
  treesText,
} from './greenFigures';
import { BoltIcon, CloudIcon, DropIcon, LeafIcon } from './icons';
import { formatInt, numberLocale } from './numbers';
import { useCountUp } from './useCountUp';

type Mode = 'personal' | 'scale';

export function GreenAiView({ chat, splitExplainer }: { chat: ChatFigures; splitExplainer?: ReactNode }) {
  const { t } = useI18n();
  const [formulas, setFormulas] = useState<GreenAiFormulas | null>(null);

  useEffect(() => {
    let alive = true;
    void getFormulas().then((f) => alive && setFormulas(f));
    return () => {
      alive = false;
    };
  }, []);

  if (!formulas) {
    return (
      <main className="flex h-full items-center justify-center p-8">
        <h1 className="sr-only">{t('greenAi.title')}</h1>
        <p className={muted}>{t('greenAi.loading')}</p>
      </main>
    );
  }
  return <GreenAiPage chat={chat} formulas={formulas} splitExplainer={splitExplainer} />;
}

function GreenAiPage({ chat, formulas, splitExplainer }: { chat: ChatFigures; formulas: GreenAiFormulas; splitExplainer?: ReactNode }) {
  const { t, language } = useI18n();
  const navigate = useNavigate();
  const locale = numberLocale(language);
  const saved = chat.totalTokensSaved;
  const [chosen, setChosen] = useState<Mode>(saved > 0 ? 'personal' : 'scale');
  const [requests, setRequests] = useState<number>(SIMULATOR.requestsPerDay.initial);
  const [tokens, setTokens] = useState<number>(SIMULATOR.tokensPerRequest.initial);
  const [methodOpen, setMethodOpen] = useState(false);
  // With nothing saved the page switches to the projection, and stays there once tokens arrive.
  useEffect(() => {
    if (saved <= 0) setChosen('scale');
  }, [saved]);
  const mode: Mode = saved > 0 ? chosen : 'scale';
  const personalActive = mode === 'personal' && saved > 0;

  const personal = personalFigures(saved, formulas);
  const scale = scaleFigures(requests, tokens, formulas);
  const active = personalActive
    ? { co2: personal.co2Kg, kwh: personal.kwh, water: personal.waterL, trees: personal.treeYears }
    : { co2: scale.co2Kg, kwh: scale.kwh, water: scale.waterL, trees: scale.trees };
  const eq = equivalents(active.co2, active.kwh, active.water);
  const pct = compressionPercent(formulas);
  const servers = savedServers(scale, formulas);
  const int = (v: number) => formatInt(v, locale);
  const tiles = personalTiles(personal, locale);
  const withKwh = scale.withoutKwh - scale.kwh;

  return (
    <main className="h-full overflow-y-auto p-6" data-testid="green-ai-view">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="flex items-center gap-2 text-2xl font-semibold">
            <LeafIcon className="h-6 w-6 text-vanto-success" />
            {t('greenAi.title')}
          </h1>
          <p className={`mt-1 text-sm ${muted}`}>{t('greenAi.subtitle')}</p>
        </div>
        {saved > 0 && (
          <div role="group" className="flex rounded-lg border border-vanto-light-border p-0.5 dark:border-vanto-dark-border">
            {(['personal', 'scale'] as const).map((m) => (
              <button
                key={m}
                type="button"
                aria-pressed={mode === m}
                onClick={() => setChosen(m)}
                className={`rounded-md px-3 py-1 text-sm ${mode === m ? 'bg-vanto-success font-semibold text-vanto-dark-bg' : ''}`}
              >
                {t(m === 'personal' ? 'greenAi.counterPersonal' : 'greenAi.counterScale')}
              </button>
            ))}
          </div>
        )}
      </div>

      <section
        className="mt-5 rounded-2xl p-6 text-vanto-light-bg"
        style={{ background: 'linear-gradient(135deg, #059669 0%, #34d399 60%, #10b981 100%)' }}
        data-testid="green-hero"
      >
        <p className="text-xs font-semibold uppercase tracking-wider opacity-90">
          {t(mode === 'personal' ? 'greenAi.heroEyebrow' : 'greenAi.heroEyebrowScale')}
        </p>
        {mode === 'personal' && saved <= 0 ? (
          <p className="mt-3 text-2xl font-semibold">{t('greenAi.heroNoData')}</p>
        ) : (
          <>
            <p className="mt-2 text-base">{t(personalActive ? 'greenAi.heroValuePrefixSaved' : 'greenAi.heroValuePrefixScale')}</p>
            <p className="mt-1 text-4xl font-bold tabular-nums sm:text-5xl" data-testid="hero-co2">
              <CountUp
                target={active.co2}
                render={(kg) => {
                  const hero = heroCo2(kg, locale);
                  return (
                    <>
                      {hero.value}
                      {!hero.grams && <span className="ml-2 text-xl font-semibold">{t('greenAi.heroValueUnit')}</span>}
                    </>
                  );
                }}
              />
            </p>
            <p className="mt-1 text-sm opacity-90">{t(personalActive ? 'greenAi.heroSub' : 'greenAi.heroSubScale')}</p>
            <div className="mt-4 flex flex-wrap gap-2 text-sm">
              <span className="rounded-full bg-vanto-light-bg/20 px-3 py-1">{fill(t('greenAi.heroEquivCar'), '{n}', int(eq.carKm))}</span>
              <span className="rounded-full bg-vanto-light-bg/20 px-3 py-1">{fill(t('greenAi.heroEquivPhone'), '{n}', int(eq.phoneCharges))}</span>
            </div>
          </>
        )}
      </section>

      <section className={`${panel} mt-5`}>
        <h2 className="text-lg font-semibold">{t('greenAi.simulatorTitle')}</h2>
        <p className={`text-sm ${muted}`}>{t('greenAi.simulatorSubtitle')}</p>
        <SimulatorSlider label={t('greenAi.requestsPerDayLabel')} range={SIMULATOR.requestsPerDay} value={requests} onChange={setRequests} text={int(requests)} />
        <SimulatorSlider label={t('greenAi.tokensPerRequestLabel')} range={SIMULATOR.tokensPerRequest} value={tokens} onChange={setTokens} text={int(tokens)} />
        <p className="mt-3 text-sm">
          {t('greenAi.compressionAt')} <strong className="text-vanto-success">{pct}%</strong> {t('greenAi.compressionExplain')}
        </p>
      </section>

      {splitExplainer && <div className="mt-5">{splitExplainer}</div>}

      {personalActive && (
        <section className="mt-5">
          <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
            <PersonalTile label={t('greenAi.personalEnergy')} value={tiles.energy} />
            <PersonalTile label={t('greenAi.personalWater')} value={tiles.water} />
            <PersonalTile label={t('greenAi.personalCo2')} value={tiles.co2} />
            <PersonalTile label={t('greenAi.personalTreesEquiv')} value={tiles.trees} />
          </div>
          <p className={`mt-2 text-sm ${muted}`}>
            {fill(fill(t('greenAi.personalSubtitle'), '{tokens}', int(saved)), '{chats}', int(chat.conversations.length))}
          </p>
        </section>
      )}

      <h2 className="mt-6 text-lg font-semibold">{t(personalActive ? 'greenAi.personalTitle' : 'greenAi.annualTitle')}</h2>
      <div className="mt-3 grid grid-cols-2 gap-3 lg:grid-cols-4" data-testid="impact-tiles">
        <ImpactTile icon={<LeafIcon className="h-5 w-5" />} label={t('greenAi.trees')} target={active.trees} show={(v) => ({ value: treesText(v, locale, formatInt) })} note={t('greenAi.treesNote')} />
        <ImpactTile icon={<DropIcon className="h-5 w-5" />} label={t('greenAi.water')} target={active.water} show={(v) => scaleUnit(v, 'L')} note={t('greenAi.waterNote')} />
        <ImpactTile icon={<CloudIcon className="h-5 w-5" />} label={t('greenAi.co2')} target={active.co2} show={(v) => scaleUnit(v, 'kg')} note={t('greenAi.co2Note')} />
        <ImpactTile icon={<BoltIcon className="h-5 w-5" />} label={t('greenAi.electricity')} target={active.kwh} show={(v) => scaleUnit(v, 'kWh')} note={t('greenAi.electricityNote')} />
      </div>

      <section className={`${panel} mt-6`}>
        <h2 className="text-lg font-semibold">{t('greenAi.comparisonTitle')}</h2>
        <ComparisonBars
          without={scale.withoutKwh}
          withValue={withKwh}
          withoutLabel={t('greenAi.barWithoutLabel')}
          withLabel={t('greenAi.barWithLabel')}
          int={int}
        />
        <p className="mt-2 text-sm font-semibold text-vanto-success">{fill(t('greenAi.reduction'), '{pct}', String(pct))}</p>
      </section>

      <section className="mt-6">
        <h2 className="text-lg font-semibold">{t('greenAi.equivalentsTitle')}</h2>
        <ul className="mt-3 grid grid-cols-1 gap-2 sm:grid-cols-2" data-testid="equivalents">
          <EquivalentRow text={fill(t('greenAi.equivCarYears'), '{n}', int(eq.carYears))} />
          <EquivalentRow text={fill(t('greenAi.equivHomes'), '{n}', int(eq.homes))} />
          <EquivalentRow text={fill(t('greenAi.equivFlights'), '{n}', int(eq.flights))} />
          <EquivalentRow text={fill(t('greenAi.equivShowers'), '{n}', int(eq.showers))} />
          <EquivalentRow text={fill(t('greenAi.equivBottles'), '{n}', int(eq.bottles))} />
          <EquivalentRow text={fill(t('greenAi.equivEvCharges'), '{n}', int(eq.evCharges))} />
        </ul>
      </section>

      <section className={`${panel} mt-6`}>
        <h2 className="text-lg font-semibold">{t('greenAi.serversTitle')}</h2>
        <div className="mt-3 grid w-fit grid-cols-8 gap-1.5" data-testid="servers">
          {Array.from({ length: formulas.serversPerFigure }, (_, i) => (
            <span
              key={i}
              title={t(i < servers ? 'greenAi.serverSaved' : 'greenAi.serverNeeded')}
              data-saved={i < servers}
              className={`h-6 w-6 rounded ${i < servers ? 'bg-vanto-success' : 'bg-vanto-light-border dark:bg-vanto-dark-muted/25'}`}
            />
          ))}
        </div>
        <p className={`mt-2 text-sm ${muted}`} data-testid="servers-caption">
          {`${servers} / ${formulas.serversPerFigure} ${t('greenAi.serversCaptionA')} ${t('greenAi.serversCaptionB')}`}
        </p>
      </section>

      <section className={`${panel} mt-6`}>
        <div className="flex flex-wrap items-center justify-between gap-2">
          <h2 className="text-lg font-semibold">{t('greenAi.methodologyTitle')}</h2>
          <button type="button" aria-expanded={methodOpen} className="text-sm text-vanto-accent hover:underline" onClick={() => setMethodOpen((o) => !o)}>
            {t(methodOpen ? 'greenAi.methodologyToggleHide' : 'greenAi.methodologyToggle')}
          </button>
        </div>
        {methodOpen ? (
          <div className="mt-2 text-sm">
            <ul className="list-disc space-y-1 pl-5">
              {['methodEnergy', 'methodWater', 'methodCo2', 'methodTrees'].map((k) => (
                <li key={k}>{t(`greenAi.${k}`)}</li>
              ))}
              <li>{fill(t('greenAi.methodCompression'), '{pct}', String(pct))}</li>
            </ul>
            <h3 className="mt-3 font-semibold">{t('greenAi.sourcesTitle')}</h3>
            <ol className={`list-decimal space-y-1 pl-5 ${muted}`}>
              {[1, 2, 3, 4, 5].map((n) => (
                <li key={n}>{t(`greenAi.source${n}`)}</li>
              ))}
            </ol>
          </div>
        ) : (
          <p className={`mt-1 text-sm ${muted}`}>{t('greenAi.verifiedByResearch')}</p>
        )}
      </section>

      <section className="mt-6 rounded-2xl border border-vanto-success/40 bg-vanto-success/10 p-6 text-center">
        <h2 className="text-lg font-semibold">{t('greenAi.ctaTitle')}</h2>
        <p className={`mt-1 text-sm ${muted}`}>{t('greenAi.ctaSubtitle')}</p>
        <button type="button" className={`${primaryButton} mt-3`} onClick={() => navigate('/chat')}>
          {t('greenAi.ctaButton')}
        </button>
      </section>
      <p className={`mt-4 text-xs ${muted}`}>{t('greenAi.basedOnFormulas')}</p>
    </main>
  );
}

/** Only this small part re-renders on each frame of the count-up, not the page. */
function CountUp({ target, render }: { target: number; render: (value: number) => ReactNode }) {
  return <>{render(useCountUp(target))}</>;
}

function SimulatorSlider({
  label,
  range,
  value,
  onChange,
  text,
}: {
  label: string;
  range: { min: number; max: number; step: number };
  value: number;
  onChange: (v: number) => void;
  text: string;
}) {
  return (
    <label className="mt-3 block text-sm">
      <span className="flex justify-between">
        <span>{label}</span>
        <span className="font-mono font-semibold">{text}</span>
      </span>
      <input
        type="range"
        className="mt-1 w-full accent-vanto-success"
        min={range.min}
        max={range.max}
        step={range.step}
        value={value}
        onChange={(e) => onChange(Number(e.target.value))}
      />
    </label>
  );
}

function PersonalTile({ label, value }: { label: string; value: string }) {
  return (
    <div className={panel}>
      <p className={`text-xs ${muted}`}>{label}</p>
      <p className="mt-1 wrap-anywhere font-mono text-lg font-semibold">{value}</p>
    </div>
  );
}

function ImpactTile({
  icon,
  label,
  target,
  show,
  note,
}: {
  icon: ReactNode;
  label: string;
  target: number;
  show: (value: number) => { value: string; unit?: string };
  note: string;
}) {
  return (
    <div className={panel}>
      <p className="flex items-center gap-2 text-sm font-semibold text-vanto-success">
        {icon}
        {label}
      </p>
      <p className="mt-1 wrap-anywhere text-2xl font-bold tabular-nums">
        <CountUp
          target={target}
          render={(v) => {
            const { value, unit } = show(v);
            return (
              <>
                {value}
                {unit && <span className={`ml-1 text-sm font-normal ${muted}`}>{unit}</span>}
              </>
            );
          }}
        />
      </p>
      <p className={`text-xs ${muted}`}>{note}</p>
    </div>
  );
}

function ComparisonBars({
  without,
  withValue,
  withoutLabel,
  withLabel,
  int,
}: {
  without: number;
  withValue: number;
  withoutLabel: string;
  withLabel: string;
  int: (v: number) => string;
}) {
  const width = Math.max(2, (withValue / Math.max(without, 1)) * 100);
  const row = (label: string, value: number, bar: ReactNode) => (
    <div className="mt-3">
      <p className="flex justify-between text-sm">
        <span>{label}</span>
        <span className="font-mono">{`${int(value)} kWh / år`}</span>
      </p>
      <div className="mt-1 h-3 w-full">{bar}</div>
    </div>
  );
  return (
    <div data-testid="comparison">
      {row(withoutLabel, without, <div className="h-3 w-full rounded-full bg-gradient-to-r from-[#f97316] to-vanto-danger" />)}
      {row(withLabel, withValue, <div className="h-3 rounded-full bg-[#10b981]" style={{ width: `${Math.min(100, width)}%` }} />)}
    </div>
  );
}

function EquivalentRow({ text }: { text: string }) {
  return <li className={`${panel} py-2 text-sm`}>{text}</li>;
}
