// Brings the page back to a freshly opened window between tests: a host
// transport that answers nothing, and every module's state at its start.
import { __setTransportForTests } from '../bridge/host';
import type { Transport } from '../bridge/transport';
import { resetModuleStates } from '../shared/state/moduleState';

// Work a finished test left running may still call the host. With no
// transport at all the bridge would start its real hello timer, which then
// fires after the test's window is gone; this one takes calls and drops them.
const endedTransport: Transport = { label: 'main', send: () => {}, onMessage: () => {} };

export function resetPageState(): void {
  __setTransportForTests(endedTransport);
  resetModuleStates();
}
