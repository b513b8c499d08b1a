// React's scheduler runs each slice of its work as a task of its own, posted
// through a MessageChannel unless the page has a setImmediate. In this web
// view a MessagePort message travels through another process: about 0.5 ms a
// task when idle and over 10 ms while the page loads, against a few
// hundredths of a millisecond for a message the window posts to itself. So
// while the scheduler loads it finds a setImmediate made of the latter, and
// `endSchedulerTasks` takes the global away again before other code runs.
// Imported first by main.tsx, ahead of React.
const TASK = 'tvk-scheduler-task';

type Globals = { setImmediate?: (run: () => void) => void };

const tasks: (() => void)[] = [];
let installed = false;

function postTask(run: () => void): void {
  tasks.push(run);
  window.postMessage(TASK, location.origin);
}

if (typeof window !== 'undefined' && (globalThis as Globals).setImmediate === undefined) {
  window.addEventListener('message', (e) => {
    if (e.source !== window || e.data !== TASK) return;
    e.stopImmediatePropagation();
    tasks.shift()?.();
  });
  (globalThis as Globals).setImmediate = postTask;
  installed = true;
}

/** Takes the stand-in away once React holds it; other code never sees it. */
export function endSchedulerTasks(): void {
  if (!installed || (globalThis as Globals).setImmediate !== postTask) return;
  delete (globalThis as Globals).setImmediate;
}
