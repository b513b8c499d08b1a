import { renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { useSettingPush } from './appEffects';

describe('useSettingPush', () => {
  it.each([
    ['first value while connected is only remembered', [['dark', true]], []],
    ['later change while connected is sent', [['dark', true], ['light', true]], ['light']],
    ['change while offline waits for the connection', [['dark', true], ['light', false], ['light', true]], ['light']],
    ['change and back while offline sends nothing', [['dark', true], ['light', false], ['dark', false], ['dark', true]], []],
    ['first connection remembers the value of that moment', [['dark', false], ['light', false], ['light', true]], []],
  ] as const)('%s', (_name, steps, sent) => {
    const push = vi.fn(async () => {});
    const [first, ...rest] = steps;
    const view = renderHook(({ value, connected }) => useSettingPush(value, connected, push), {
      initialProps: { value: first[0] as string, connected: first[1] as boolean },
    });
    for (const [value, connected] of rest) view.rerender({ value, connected });
    expect(push.mock.calls.map((c) => (c as unknown[])[0])).toEqual(sent);
  });
});
