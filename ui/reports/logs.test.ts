// What the log and report pages read from the local database, and the CSVs they write.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { getDb } from '../data/db/database';
import { installDataHost, type DataHost } from '../test/dataHost';
import { loadModelRows, loadOrvexFigures, providerOf } from './localFigures';
import { auditLogCsv, recallLogCsv, requestLogCsv } from './logCsv';
import { contentSnippet, loadRecallLog, loadRequestLog } from './logData';

let data: DataHost;
beforeEach(async () => {
  data = installDataHost();
  await getDb();
  data.sqlite.raw.prepare("INSERT OR REPLACE INTO settings (key, value) VALUES ('USER_ID', 'u1')").run();
  data.sqlite.raw.prepare("INSERT INTO conversations (id, title, created_at, updated_at, user_id) VALUES ('c1', 'Budsjett \"Q1\"', 'x', 'x', 'u1')").run();
});
afterEach(() => data.sqlite.close());

let nextId = 0;
function message(m: Record<string, unknown>) {
  const row = { id: `m${nextId++}`, conv_id: 'c1', role: 'assistant', content: 'svar', ts: '2026-01-01T00:00:00.000Z', user_id: 'u1', ...m };
  const keys = Object.keys(row);
  data.sqlite.raw.prepare(`INSERT INTO messages (${keys.join(',')}) VALUES (${keys.map(() => '?').join(',')})`).run(...Object.values(row));
}

/** RFC 4180 reading, enough to see what a spreadsheet would get. */
function parseCsv(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = '';
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i]!;
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') (cell += '"'), i++;
      else if (c === '"') quoted = false;
      else cell += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') row.push(cell), (cell = '');
    else if (c === '\n') row.push(cell), rows.push(row), (row = []), (cell = '');
    else cell += c;
  }
  row.push(cell);
  rows.push(row);
  return rows;
}

describe('log CSVs', () => {
  it.each([
    ['=HYPERLINK("http://x","y")', `'=HYPERLINK("http://x","y")`],
    ['+1+1', "'+1+1"],
    ['-2', "'-2"],
    ['@SUM(A1)', "'@SUM(A1)"],
    ['\tTAB', "'\tTAB"],
    ['Plan "A", rev 2', 'Plan "A", rev 2'],
    ['', ''],
  ])('a title %j reaches the spreadsheet as %j', (title, cell) => {
    const csv = recallLogCsv([{ ts: '2026-01-01T00:00:00.000Z', title, snippet: '', recallCount: 2, keywords: ['a "b"', 'c'] }]);
    expect(parseCsv(csv)).toEqual([
      ['timestamp', 'conversation', 'recall_count', 'keywords'],
      ['2026-01-01T00:00:00.000Z', cell, '2', 'a "b"; c'],
    ]);
  });

  it('writes the request and audit columns with their formats', () => {
    expect(requestLogCsv([{ ts: 't', model: '=cmd|x', tokensIn: 10, tokensOut: 5, recall: 1, costUsd: 0.00123456 }])).toBe(
      `timestamp,model,tokens_in,tokens_out,recall,cost_usd\nt,"'=cmd|x",10,5,1,0.001235`,
    );
    expect(auditLogCsv([
      { id: '1', ts: 't', category: 'export', action: 'export.csv.audit', details: 'rows=2' },
      { id: '2', ts: 't', category: 'auth', action: 'auth.logout', details: null },
    ])).toBe('timestamp,category,action,details\nt,export,export.csv.audit,"rows=2"\nt,auth,auth.logout,""');
  });
});

describe('the request and recall logs', () => {
  it('reads assistant messages newest first with the token figures', async () => {
    message({ ts: '2026-01-01T00:00:00.000Z', model_used: 'gpt-4o', original_tokens: 1000, compressed_tokens: 400, recall_count: 2, customer_charge: 0.01 });
    message({ ts: '2026-01-02T00:00:00.000Z', model_used: '', original_tokens: 100, compressed_tokens: 300 });
    message({ ts: '2026-01-03T00:00:00.000Z', role: 'user', model_used: 'x' });
    message({ ts: '2026-01-04T00:00:00.000Z', user_id: 'u2', model_used: 'other' });
    expect(await loadRequestLog()).toEqual([
      { ts: '2026-01-02T00:00:00.000Z', model: '—', tokensIn: 300, tokensOut: 0, recall: 0, costUsd: 0 },
      { ts: '2026-01-01T00:00:00.000Z', model: 'gpt-4o', tokensIn: 400, tokensOut: 600, recall: 2, costUsd: 0.01 },
    ]);
  });

  it('lists recalls with the title, a snippet and the stored keywords', async () => {
    message({ content: '# Heading\n- **word**', recall_count: 3, recall_keywords: '["alpha, beta","gamma"]' });
    // A message whose conversation row is gone.
    data.sqlite.raw.pragma('foreign_keys = OFF');
    message({ conv_id: 'gone', content: 'x', recall_count: 1, recall_keywords: 'one, two' });
    message({ content: 'no recall', recall_count: 0 });
    const rows = await loadRecallLog();
    expect(rows.map((r) => [r.title, r.snippet, r.recallCount, r.keywords])).toEqual([
      ['Budsjett "Q1"', 'Heading word', 3, ['alpha, beta', 'gamma']],
      [null, 'x', 1, ['one', 'two']],
    ]);
  });

  it('cuts snippets at 80 characters', () => {
    expect(contentSnippet('a'.repeat(81))).toBe(`${'a'.repeat(80)}…`);
    expect(contentSnippet('a'.repeat(80))).toBe('a'.repeat(80));
  });

  it('shows nothing without a signed-in user', async () => {
    message({ recall_count: 1, model_used: 'gpt-4o', tokens_saved: 5 });
    data.sqlite.raw.prepare("UPDATE settings SET value = '' WHERE key = 'USER_ID'").run();
    expect(await loadRequestLog()).toEqual([]);
    expect(await loadRecallLog()).toEqual([]);
    expect(await loadModelRows()).toEqual([]);
    expect((await loadOrvexFigures()).tokensSaved).toBe(0);
  });
});

describe('model and savings figures', () => {
  it('finds the provider by exact id, else the longest prefix', () => {
    const catalogue = [{ id: 'gpt-4o', provider: 'openai' }, { id: 'gpt-4o-mini', provider: 'mini-host' }, { id: 'claude-3', provider: 'anthropic' }];
    expect(providerOf('gpt-4o-mini-2024-07-18', catalogue)).toBe('mini-host');
    expect(providerOf('gpt-4o', catalogue)).toBe('openai');
    expect(providerOf('llama', catalogue)).toBe('—');
  });

  it('groups messages by model with shares', async () => {
    data.sqlite.raw.prepare("INSERT INTO models (id, name, provider, provider_key, input_price_per_1k, output_price_per_1k, updated_at) VALUES ('gpt-4o', 'GPT-4o', 'openai', 'k', 0, 0, 'x')").run();
    for (let i = 0; i < 3; i++) message({ model_used: 'gpt-4o-2024', compressed_tokens: 100, customer_charge: 0.5, customer_savings: 0.25 });
    message({ model_used: 'llama' });
    message({ model_used: null });
    const rows = await loadModelRows();
    expect(rows).toEqual([
      { model: 'gpt-4o-2024', provider: 'openai', requests: 3, tokens: 300, costUsd: 1.5, savingsUsd: 0.75, sharePct: 75 },
      { model: 'llama', provider: '—', requests: 1, tokens: 0, costUsd: 0, savingsUsd: 0, sharePct: 25 },
    ]);
  });

  it('averages ratios in both stored forms and counts keywords stored as JSON', async () => {
    message({ compression_ratio: 91, tokens_saved: 10, recall_count: 2, listprice_usd: 0, cost_without_vanto: 0.3, customer_charge: 0.1, recall_keywords: '["alpha","beta"]' });
    message({ compression_ratio: 0.85, tokens_saved: 5, recall_count: 0, listprice_usd: 0.2, cost_without_vanto: 9, customer_charge: 0.05, recall_keywords: '["beta"]' });
    message({ compression_ratio: 0, role: 'user', recall_keywords: 'gamma' });
    const f = await loadOrvexFigures();
    expect(f.avgRatio).toBeCloseTo(0.88);
    expect(f.bestRatio).toBeCloseTo(0.91);
    expect(f.keywords).toEqual([['beta', 2], ['alpha', 1], ['gamma', 1]]);
    expect(f.baselineUsd).toBeCloseTo(0.5);
    expect(f.netSavedUsd).toBeCloseTo(0.35);
    expect(f.memoriesPerTurn).toBe(2);
  });
});
