// A number that eases from what is shown to a new target, one step a frame.
import { useEffect, useRef, useState } from 'react';

export const COUNT_UP_MS = 1200;

export function useCountUp(target: number, duration = COUNT_UP_MS): number {
  const [value, setValue] = useState(target);
  const shown = useRef(target);
  const last = useRef(target);

  useEffect(() => {
    if (target === last.current) return;
    last.current = target;
    const from = shown.current;
    const start = performance.now();
    let frame = 0;
    const step = (now: number) => {
      const p = Math.min(1, (now - start) / duration);
      const next = from + (target - from) * (1 - (1 - p) ** 3);
      shown.current = next;
      setValue(next);
      if (p < 1) frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [target, duration]);

  return value;
}
