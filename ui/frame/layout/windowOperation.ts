// The title bar's window buttons and File > Exit act on the page's own window.
import { currentWindowOperation } from '../../bridge/host';

export type FrameWindowOperation = 'minimize' | 'toggleMaximize' | 'close';

export async function windowOperation(operation: FrameWindowOperation): Promise<void> {
  try {
    await currentWindowOperation(operation === 'toggleMaximize' ? 'toggle_maximize' : operation);
  } catch (e) {
    console.error('Window operation failed:', operation, e);
    // A window that cannot be closed through the shell still closes through the web view.
    if (operation === 'close') window.close();
  }
}

/** Press on the drag region: moves the window, or maximizes or restores it on a double click. */
export function onDragRegionMouseDown(e: { button: number; detail: number; target: EventTarget; currentTarget: EventTarget }): void {
  if (e.button !== 0) return;
  // Presses on a control inside the region belong to the control.
  if (e.target instanceof Element && e.target !== e.currentTarget && e.target.closest('button, a, input, select, textarea')) return;
  if (e.detail === 2) {
    shellWindowOp('double_click_toggle_maximize');
    return;
  }
  // The move starts only once the pointer moves: the shell's move grabs the
  // pointer, and a grab at the first press would swallow a double click's second one.
  const stop = () => {
    window.removeEventListener('mousemove', onMove);
    window.removeEventListener('mouseup', stop);
  };
  const onMove = (m: MouseEvent) => {
    stop();
    if (m.buttons & 1) shellWindowOp('start_dragging');
  };
  window.addEventListener('mousemove', onMove);
  window.addEventListener('mouseup', stop);
}

function shellWindowOp(op: 'double_click_toggle_maximize' | 'start_dragging'): void {
  currentWindowOperation(op).catch((err) => console.error('Window operation failed:', op, err));
}
