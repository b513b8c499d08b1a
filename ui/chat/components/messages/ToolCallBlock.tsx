import { useState } from 'react';
import { indented, readToolCall } from './toolCall';

// The badge words are fixed, in Norwegian, in both interface languages.
const BADGE = { tool: 'verktøy', failed: 'feilet' } as const;

export function ToolCallBlock({ info, body }: { info: string; body: string }) {
  const [open, setOpen] = useState(false);
  const call = readToolCall(info, body);
  const tone = call.isError
    ? 'border-vanto-danger/50 text-vanto-danger'
    : 'border-vanto-accent/50 text-vanto-accent';
  const output = call.parsed?.output;
  return (
    <div className={`my-2 rounded-md border ${tone} text-xs`}>
      <button
        type="button"
        className="flex w-full items-center gap-2 px-2 py-1 text-left"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <span className={`rounded px-1.5 py-0.5 font-semibold ${call.isError ? 'bg-vanto-danger/15' : 'bg-vanto-accent/15'}`}>
          {call.isError ? BADGE.failed : BADGE.tool}
        </span>
        <span className="font-mono font-semibold">{call.name}</span>
        <span className="min-w-0 flex-1 truncate font-mono opacity-70">{call.summary}</span>
        <span aria-hidden="true">{open ? '▼' : '▶'}</span>
      </button>
      {open && (
        <div className="max-h-64 overflow-auto border-t border-inherit px-2 py-1 font-mono text-vanto-light-text dark:text-vanto-dark-text">
          {call.parsed ? (
            <>
              <div className="font-semibold">Args</div>
              <pre className="whitespace-pre-wrap">{indented(call.parsed.args)}</pre>
              <div className="mt-1 font-semibold">Output</div>
              <pre className="whitespace-pre-wrap">{typeof output === 'string' ? output : indented(output)}</pre>
            </>
          ) : (
            <pre className="whitespace-pre-wrap">{body}</pre>
          )}
        </div>
      )}
    </div>
  );
}
