// The chart library is loaded only once a conversation has a memory curve to draw.
import { Line, LineChart, ReferenceLine, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import type { MemoryPoint } from '../../stores/chatStore';

export default function MemoryChart({ points, mean }: { points: MemoryPoint[]; mean: number }) {
  return (
    <ResponsiveContainer width="100%" height="100%">
      <LineChart data={points} margin={{ top: 4, right: 8, bottom: 4, left: 8 }}>
        <XAxis dataKey="turn" hide />
        <YAxis hide domain={['auto', 'auto']} />
        <Tooltip formatter={(value) => [`${String(value)} bytes`, 'Memory']} labelFormatter={() => ''} />
        <ReferenceLine y={mean} stroke="#3fb950" strokeDasharray="4 4" strokeWidth={1} />
        <Line type="monotone" dataKey="memory" name="Memory" stroke="#00b4d8" strokeWidth={2} dot={false} isAnimationActive={false} />
      </LineChart>
    </ResponsiveContainer>
  );
}
