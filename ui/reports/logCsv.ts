// CSV texts of the three log exports. Text cells that a spreadsheet would
// read as a formula get a leading apostrophe.

const FORMULA_START = /^[=+\-@\t\r]/;

export const neutralise = (text: string) => (FORMULA_START.test(text) ? `'${text}` : text);

/** A text cell between double quotes, inner quotes doubled. */
export const quoted = (text: string) => `"${neutralise(text).replace(/"/g, '""')}"`;

export interface RequestLogRow {
  ts: string;
  model: string;
  tokensIn: number;
  tokensOut: number;
  recall: number;
  costUsd: number;
}

export function requestLogCsv(rows: RequestLogRow[]): string {
  return [
    'timestamp,model,tokens_in,tokens_out,recall,cost_usd',
    ...rows.map((r) => [r.ts, quoted(r.model), r.tokensIn, r.tokensOut, r.recall, r.costUsd.toFixed(6)].join(',')),
  ].join('\n');
}

export interface AuditRow {
  id: string;
  category: string;
  action: string;
  details: string | null;
  ts: string;
}

export function auditLogCsv(rows: AuditRow[]): string {
  return [
    'timestamp,category,action,details',
    ...rows.map((r) => [r.ts, neutralise(r.category), neutralise(r.action), quoted(r.details ?? '')].join(',')),
  ].join('\n');
}

export interface RecallLogRow {
  ts: string;
  title: string | null;
  snippet: string;
  recallCount: number;
  keywords: string[];
}

export function recallLogCsv(rows: RecallLogRow[]): string {
  return [
    'timestamp,conversation,recall_count,keywords',
    ...rows.map((r) => [r.ts, quoted(r.title ?? ''), r.recallCount, quoted(r.keywords.join('; '))].join(',')),
  ].join('\n');
}
