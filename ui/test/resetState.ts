// Brings the page back to a freshly opened window between tests: no host
// transport, and every module's state at its start.
import { __setTransportForTests } from '../bridge/host';
import { resetModuleStates } from '../shared/state/moduleState';

export function resetPageState(): void {
  __setTransportForTests(null);
  resetModuleStates();
}
