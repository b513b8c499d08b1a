import { expect, it } from 'vitest';
import { moduleState, resetModuleStates } from './moduleState';

it('resets the named states to a fresh start, or all of them, leaving the others alone', () => {
  const a = moduleState('test-a', () => ({ seen: new Set<string>() }));
  const b = moduleState('test-b', () => ({ count: 0 }));
  const first = a.getState().seen;
  first.add('x');
  b.setState({ count: 3 });

  resetModuleStates('test-a', 'not-loaded');
  expect(a.getState().seen).not.toBe(first);
  expect(a.getState().seen.size).toBe(0);
  expect(b.getState().count).toBe(3);

  resetModuleStates();
  expect(b.getState().count).toBe(0);
});
