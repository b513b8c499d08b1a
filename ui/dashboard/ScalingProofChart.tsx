// Context size per message of the open conversation against linear growth.
import { CartesianGrid, Legend, Line, LineChart, ReferenceLine, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { fill, useI18n } from '../shared/i18n/i18n';
import { scalingProof } from './analyticsFigures';
import type { ChatFigures } from './chatFigures';
import { muted, panel } from './cards';
import { WelcomeCta } from './WelcomeCta';

const axisTick = { fontSize: 11, fill: 'currentColor' };
const memoryTick = (v: number) => (v >= 1000 ? `${(v / 1000).toFixed(0)}k` : String(v));

export function ScalingProofChart({ chat }: { chat: ChatFigures }) {
  const { t } = useI18n();
  const points = chat.memoryPoints;
  const proof = scalingProof(points);
  return (
    <section className={`${panel} mt-4`} data-testid="scaling-proof">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h2 className="text-lg font-semibold">{t('scalingProof.title')}</h2>
          <p className={`text-sm ${muted}`}>{t('scalingProof.subtitle')}</p>
        </div>
        {points.length > 0 && proof.percentSaved > 0 && (
          <div className="text-right">
            <p className="text-3xl font-bold text-vanto-success" data-testid="percent-saved">
              {proof.percentSaved}%
            </p>
            <p className={`text-xs ${muted}`}>{t('scalingProof.compareLabel')}</p>
          </div>
        )}
      </div>
      {points.length === 0 ? (
        <div className="mt-3 h-[240px]">
          <WelcomeCta chat={chat} />
        </div>
      ) : (
        <div className="mt-3">
          {/* Above the chart, not along its axis: a long label would not fit the plot's height. */}
          <p className={`text-xs ${muted}`}>{t('scalingProof.memoryAxis')}</p>
          <ResponsiveContainer width="100%" height={240}>
            <LineChart data={proof.rows} margin={{ top: 16, right: 16, bottom: 16, left: 8 }}>
              <CartesianGrid strokeDasharray="3 3" stroke="currentColor" strokeOpacity={0.15} />
              <XAxis
                dataKey="message"
                tick={axisTick}
                stroke="currentColor"
                strokeOpacity={0.4}
                label={{ value: t('scalingProof.turnAxis'), position: 'insideBottom', offset: -8, fontSize: 11, fill: 'currentColor' }}
              />
              <YAxis
                tick={axisTick}
                stroke="currentColor"
                strokeOpacity={0.4}
                tickFormatter={memoryTick}
                width={48}
              />
              <Tooltip contentStyle={{ background: 'var(--color-vanto-dark-surface)', border: 'none', color: 'var(--color-vanto-dark-text)' }} />
              <Legend verticalAlign="top" height={24} wrapperStyle={{ fontSize: 12 }} />
              <Line dataKey="without" name={t('scalingProof.withoutLine')} stroke="#f85149" strokeDasharray="5 4" dot={false} isAnimationActive={false} />
              <Line dataKey="yours" name={t('scalingProof.yourLine')} stroke="#00b4d8" strokeWidth={2.5} dot={{ r: 3 }} isAnimationActive={false} />
              {proof.plateauAt !== null && (
                <ReferenceLine
                  x={proof.plateauAt}
                  stroke="#3fb950"
                  strokeDasharray="4 4"
                  label={{ value: fill(t('scalingProof.plateauReached'), '{n}', String(proof.plateauAt)), position: 'insideTopLeft', fontSize: 11, fill: '#3fb950' }}
                />
              )}
            </LineChart>
          </ResponsiveContainer>
          {proof.plateauAt !== null && (
            <p className="sr-only">{fill(t('scalingProof.plateauReached'), '{n}', String(proof.plateauAt))}</p>
          )}
        </div>
      )}
    </section>
  );
}
