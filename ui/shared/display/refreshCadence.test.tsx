import { renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DAY_MS, HOUR_MS, triggerManualRefresh, useManualRefresh, useRefreshCadence } from './refreshCadence';

const MINUTE = 60_000;
const focus = () => window.dispatchEvent(new Event('focus'));

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function mount(cadence: string) {
  const callback = vi.fn();
  const view = renderHook(({ c, cb }) => useRefreshCadence(c, cb), { initialProps: { c: cadence, cb: callback } });
  return { callback, view };
}

describe('useRefreshCadence', () => {
  it('does not run at mount', () => {
    const { callback } = mount('live');
    expect(callback).not.toHaveBeenCalled();
  });

  it('reloads on every focus under "live"', () => {
    const { callback } = mount('live');
    focus();
    focus();
    expect(callback).toHaveBeenCalledTimes(2);
  });

  it.each([
    ['hourly', HOUR_MS],
    ['daily', DAY_MS],
    ['anything else', DAY_MS],
  ])('under %s a focus reloads only once the threshold has passed since the last run', (cadence, threshold) => {
    const { callback } = mount(cadence);
    vi.setSystemTime(Date.now() + threshold - MINUTE);
    focus();
    expect(callback).not.toHaveBeenCalled();
    vi.setSystemTime(Date.now() + MINUTE);
    focus();
    expect(callback).toHaveBeenCalledTimes(1);
    focus();
    expect(callback).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['hourly', HOUR_MS, 3],
    ['daily', DAY_MS, 3],
    ['live', HOUR_MS, 0],
    ['unknown', DAY_MS, 0],
  ])('%s runs its timer every period regardless of focus', (cadence, period, expected) => {
    const { callback } = mount(cadence);
    vi.advanceTimersByTime(period * 3);
    expect(callback).toHaveBeenCalledTimes(expected);
  });

  it('timer runs leave the last run alone, so a focus right after one reloads again', () => {
    const { callback } = mount('hourly');
    vi.advanceTimersByTime(HOUR_MS);
    expect(callback).toHaveBeenCalledTimes(1);
    focus();
    expect(callback).toHaveBeenCalledTimes(2);
  });

  it('"manual" never reloads on focus or time', () => {
    const { callback } = mount('manual');
    vi.advanceTimersByTime(DAY_MS * 2);
    focus();
    expect(callback).not.toHaveBeenCalled();
  });

  it('calls the newest callback without restarting the timer', () => {
    const { callback, view } = mount('hourly');
    vi.advanceTimersByTime(HOUR_MS - MINUTE);
    const newer = vi.fn();
    view.rerender({ c: 'hourly', cb: newer });
    vi.advanceTimersByTime(MINUTE);
    expect(callback).not.toHaveBeenCalled();
    expect(newer).toHaveBeenCalledTimes(1);
  });

  it('a change of cadence starts over with the change as the last run', () => {
    const { callback, view } = mount('live');
    vi.advanceTimersByTime(2 * HOUR_MS);
    view.rerender({ c: 'hourly', cb: callback });
    focus();
    expect(callback).not.toHaveBeenCalled();
    view.rerender({ c: 'manual', cb: callback });
    vi.advanceTimersByTime(2 * HOUR_MS);
    focus();
    expect(callback).not.toHaveBeenCalled();
  });

  it('stops at unmount', () => {
    const { callback, view } = mount('hourly');
    view.unmount();
    vi.advanceTimersByTime(HOUR_MS * 2);
    focus();
    expect(callback).not.toHaveBeenCalled();
  });

  it('two views on the same cadence keep their own last run', () => {
    const first = mount('hourly');
    vi.setSystemTime(Date.now() + 30 * MINUTE);
    const second = mount('hourly');
    vi.setSystemTime(Date.now() + 30 * MINUTE);
    focus();
    expect(first.callback).toHaveBeenCalledTimes(1);
    expect(second.callback).not.toHaveBeenCalled();
  });
});

describe('manual refresh', () => {
  it('runs every mounted subscriber once per broadcast, also under "manual", and none after unmount', () => {
    const a = vi.fn();
    const b = vi.fn();
    const first = renderHook(() => {
      useRefreshCadence('manual', a);
      useManualRefresh(a);
    });
    renderHook(() => useManualRefresh(b));
    triggerManualRefresh();
    expect(a).toHaveBeenCalledTimes(1);
    expect(b).toHaveBeenCalledTimes(1);
    first.unmount();
    triggerManualRefresh();
    expect(a).toHaveBeenCalledTimes(1);
    expect(b).toHaveBeenCalledTimes(2);
  });
});
