// The records shared by the lab runner and the built-in tests.

export interface LabTestMeta {
  id: string;
  name: string;
  nameNb: string;
  summary: string;
  summaryNb: string;
  icon: string;
  sortOrder: number;
  durationEstimate: string;
  /** The test sends real model calls billed to the user. */
  hitsLiveApi: boolean;
  /** Worst-case cost of one run in USD before compression; 0 when nothing is sent. */
  estimatedCostUsd: number;
}

export interface LabTestMetric {
  name: string;
  value: number;
  unit?: string;
}

export interface LabTestChartPoint {
  series: string;
  x: number;
  y: number;
}

/** What a test is given: its log, metrics, chart, cancellation and model choice. */
export interface LabTestContext {
  log(line: string): void;
  metric(name: string, value: number, unit?: string): void;
  chartPoint(series: string, x: number, y: number): void;
  /** Looked at between turns; a turn in flight runs to its end. */
  signal: AbortSignal;
  modelOverride?: string;
}

export interface LabTestResult {
  ok: boolean;
  verdict: string;
  verdictNb?: string;
  output: string;
  metrics: LabTestMetric[];
  chart?: LabTestChartPoint[];
}

export type LabTestRunner = (ctx: LabTestContext) => Promise<LabTestResult>;

export interface BuiltInLabTest {
  meta: LabTestMeta;
  run: LabTestRunner;
  source: string;
  helpersSource: string;
  typesSource: string;
}

export interface LabRunOptions {
  signal?: AbortSignal;
  onLog?: (line: string) => void;
  modelOverride?: string;
  scriptPath?: string;
}

export interface LabRunOutcome {
  ok: boolean;
  output: string;
  durationMs: number;
  verdict?: string;
  verdictNb?: string;
  metrics?: LabTestMetric[];
  chart?: LabTestChartPoint[];
}

export interface ChatTurn {
  role: 'system' | 'user' | 'assistant';
  content: string;
}

/** The product's response headers of one turn, 0 or "" where absent. */
export interface VantoTurnHeaders {
  originalTokens: number;
  compressedTokens: number;
  tokensSaved: number;
  compressionRatio: number;
  headerInvariantOk: boolean;
  recallCount: number;
  customerCharge: number;
  grossSavings: number;
  customerSavings: number;
  quorlanProfit: number;
  listpriceUsd: number;
  tier: string;
  requestId: string;
  orvexLatencyMs: number;
  oracleSize: number;
  pinnedFacts: number;
  memoryKb: number;
  bypassed: boolean;
}

export interface TurnResult {
  reply: string;
  /** Lower-case names. */
  headers: Record<string, string>;
  latencyMs: number;
  status: number;
  vanto: VantoTurnHeaders;
}
