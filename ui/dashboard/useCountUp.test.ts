import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useCountUp } from './useCountUp';

beforeEach(() => vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'performance'] }));
afterEach(() => vi.useRealTimers());

const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

describe('useCountUp', () => {
  it('starts at the first target and eases to a new one from what is shown', () => {
    const { result, rerender } = renderHook(({ target }) => useCountUp(target, 1000), { initialProps: { target: 10 } });
    expect(result.current).toBe(10);
    rerender({ target: 110 });
    advance(500);
    // 1 − (1 − 0.5)³ = 0.875 of the way, give or take a frame.
    expect(result.current).toBeGreaterThan(80);
    expect(result.current).toBeLessThan(100);
    const halfway = result.current;
    rerender({ target: 0 });
    advance(16);
    expect(result.current).toBeLessThanOrEqual(halfway);
    expect(result.current).toBeGreaterThan(halfway * 0.9);
    advance(1100);
    expect(result.current).toBe(0);
  });

  it('starts nothing for an unchanged target and stops when the view goes', () => {
    const { result, rerender, unmount } = renderHook(({ target }) => useCountUp(target, 1000), { initialProps: { target: 5 } });
    rerender({ target: 5 });
    expect(vi.getTimerCount()).toBe(0);
    rerender({ target: 50 });
    advance(100);
    expect(result.current).toBeGreaterThan(5);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
