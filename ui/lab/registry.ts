// The built-in tests with the text of the very files that run, for "View source".
import type { BuiltInLabTest, LabTestContext, LabTestMeta, LabTestResult } from './contract';
import typesSource from './contract.ts?raw';
import helpersSource from './helpers.ts?raw';
import * as abCostSavings from './tests/abCostSavings';
import abCostSavingsSource from './tests/abCostSavings.ts?raw';
import * as compressionSavings from './tests/compressionSavings';
import compressionSavingsSource from './tests/compressionSavings.ts?raw';
import * as crossSessionIsolation from './tests/crossSessionIsolation';
import crossSessionIsolationSource from './tests/crossSessionIsolation.ts?raw';
import * as firstTurnBilling from './tests/firstTurnBilling';
import firstTurnBillingSource from './tests/firstTurnBilling.ts?raw';
import * as memoryBoundsProof from './tests/memoryBoundsProof';
import memoryBoundsProofSource from './tests/memoryBoundsProof.ts?raw';
import * as o1TokenBounded from './tests/o1TokenBounded';
import o1TokenBoundedSource from './tests/o1TokenBounded.ts?raw';
import * as recallAccuracy from './tests/recallAccuracy';
import recallAccuracySource from './tests/recallAccuracy.ts?raw';


interface TestModule {
  meta: LabTestMeta;
  run: (ctx: LabTestContext) => Promise<LabTestResult>;
}

const entry = (module: TestModule, source: string): BuiltInLabTest => ({
  meta: module.meta,
  run: module.run,
  source,
  helpersSource,
  typesSource,
});

export const builtInTests: readonly BuiltInLabTest[] = [
  entry(compressionSavings, compressionSavingsSource),
  entry(o1TokenBounded, o1TokenBoundedSource),
  entry(memoryBoundsProof, memoryBoundsProofSource),
  entry(abCostSavings, abCostSavingsSource),
  entry(firstTurnBilling, firstTurnBillingSource),
  entry(crossSessionIsolation, crossSessionIsolationSource),
  entry(recallAccuracy, recallAccuracySource),
];

export function getBuiltInTest(id: string): BuiltInLabTest | undefined {
  return builtInTests.find((t) => t.meta.id === id);
}
