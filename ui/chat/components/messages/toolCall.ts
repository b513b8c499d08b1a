// Reads a fenced tool block: its name, error flag and JSON body.

export interface ToolCall {
  name: string;
  isError: boolean;
  /** Parsed body; undefined when the body is not JSON. */
  parsed: { args?: unknown; output?: unknown } | undefined;
  summary: string;
}

const SUMMARY_LIMIT = 80;

export function readToolCall(info: string, body: string): ToolCall {
  const isError = info.endsWith(':error');
  let name = info.startsWith('tool:') ? info.slice('tool:'.length) : info;
  if (isError) name = name.slice(0, -':error'.length);
  let parsed: ToolCall['parsed'];
  try {
    const value: unknown = JSON.parse(body);
    parsed = typeof value === 'object' && value !== null ? (value as ToolCall['parsed']) : {};
  } catch {
    parsed = undefined;
  }
  return { name, isError, parsed, summary: parsed ? summarize(parsed.args) : '' };
}

export function summarize(args: unknown): string {
  const compact = JSON.stringify(args ?? {}) ?? '';
  return compact.length <= SUMMARY_LIMIT ? compact : `${compact.slice(0, SUMMARY_LIMIT - 3)}…`;
}

export const indented = (value: unknown) => JSON.stringify(value ?? {}, null, 2) ?? '{}';
