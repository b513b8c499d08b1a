import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Globals = { setImmediate?: unknown };
const nodeSetImmediate = globalThis.setImmediate;

// A window that posts to itself as the web view does: later, from itself, at its origin.
function postToSelf() {
  vi.spyOn(window, 'postMessage').mockImplementation((data: unknown) => {
    setTimeout(() => window.dispatchEvent(new MessageEvent('message', { data, source: window, origin: location.origin })), 0);
  });
}

describe('the scheduler’s task stand-in', () => {
  beforeEach(() => vi.resetModules());
  afterEach(() => {
    (globalThis as Globals).setImmediate = nodeSetImmediate;
    vi.restoreAllMocks();
  });

  it('runs posted tasks in order, each in a task of its own, and is gone once ended', async () => {
    delete (globalThis as Globals).setImmediate;
    postToSelf();
    const { endSchedulerTasks } = await import('./schedulerTasks');
    const post = (globalThis as { setImmediate: (run: () => void) => void }).setImmediate;
    expect(typeof post).toBe('function');

    const ran: string[] = [];
    const others = vi.fn();
    window.addEventListener('message', others);
    post(() => ran.push('a'));
    post(() => ran.push('b'));
    expect(ran).toEqual([]);
    await vi.waitFor(() => expect(ran).toEqual(['a', 'b']));
    // Its messages are its own: no other listener of the window hears them.
    expect(others).not.toHaveBeenCalled();
    window.removeEventListener('message', others);

    endSchedulerTasks();
    expect((globalThis as Globals).setImmediate).toBeUndefined();
  });

  it('leaves a setImmediate the page already has alone', async () => {
    const own = vi.fn();
    (globalThis as Globals).setImmediate = own;
    const { endSchedulerTasks } = await import('./schedulerTasks');
    endSchedulerTasks();
    expect((globalThis as Globals).setImmediate).toBe(own);
  });
});
