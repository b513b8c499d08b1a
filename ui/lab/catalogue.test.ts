import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { getDb } from '../data/db/database';
import { resetModuleStates } from '../shared/state/moduleState';
import { installDataHost, type DataHost } from '../test/dataHost';
import { getLabTests, listRecentRuns } from './catalogue';

let data: DataHost;
beforeEach(async () => {
  data = installDataHost();
  await getDb();
});
afterEach(() => data.sqlite.close());

const sql = (query: string, ...values: unknown[]) => data.sqlite.raw.prepare(query).run(...values);
const reopen = async () => {
  resetModuleStates('database');
  await getDb();
};

describe('catalogue', () => {
  it('a fresh database lists the nine built-in tests in sort order, all enabled', async () => {
    const tests = await getLabTests('en');
    expect(tests.map((t) => [t.id, t.sortOrder, t.runner])).toEqual([
      ['compression-savings', 100, 'in-app'],
      ['o1-token-bounded', 200, 'in-app'],
      ['memory-bounds-proof', 220, 'in-app'],
      ['first-turn-billing', 250, 'in-app'],
      ['ab-cost-savings', 270, 'in-app'],
      ['orvex-health-check', 300, 'http-probe'],
      ['cross-session-isolation', 350, 'in-app'],
      ['recall-accuracy', 400, 'in-app'],
      ['token-estimate', 400, 'token-estimate'],
    ]);
    expect(tests.every((t) => t.enabled && t.ravivuCommand === null && t.scriptPathKey === null)).toBe(true);
  });

  it('restores an edited built-in row and disables an enabled node-script row at the next opening', async () => {
    sql("UPDATE lab_test_definitions SET name_en = 'Tampered', enabled = 0 WHERE id = 'compression-savings'");
    sql(`INSERT INTO lab_test_definitions (id, sort_order, category, runner, name_en, name_nb, summary_en, summary_nb, details_en, details_nb, enabled)
         VALUES ('old-script', 1, 'x', 'node-script', 'Old', 'Gammel', 's', 's', 'd', 'd', 1)`);
    await reopen();
    const tests = await getLabTests('en');
    expect(tests.find((t) => t.id === 'compression-savings')?.name).toBe('ORVEX compression savings');
    expect(tests.some((t) => t.id === 'old-script')).toBe(false);
    expect(data.sqlite.raw.prepare("SELECT enabled FROM lab_test_definitions WHERE id = 'old-script'").get()).toEqual({ enabled: 0 });
  });

  it.each([
    ['nb', 'ORVEX kompresjon-besparelse', 'Kompresjonsgrad'],
    ['en', 'ORVEX compression savings', 'Compression ratio'],
    ['en-GB', 'ORVEX compression savings', 'Compression ratio'],
    ['', 'ORVEX compression savings', 'Compression ratio'],
  ])('language %j reads the matching texts', async (language, name, measures) => {
    const [first] = await getLabTests(language);
    expect(first!.name).toBe(name);
    expect(first!.whatItMeasures!.startsWith(measures)).toBe(true);
  });
});

describe('recent runs', () => {
  const store = (id: string, user: string, runAt: string, json: string, test = 'first-turn-billing') =>
    sql('INSERT INTO lab_results (id, test_type, run_at, result_json, user_id) VALUES (?, ?, ?, ?, ?)', id, test, runAt, json, user);
  const result = (ok: boolean, output: string, durationMs = 1500) => JSON.stringify({ ok, durationMs, output });

  beforeEach(() => sql("UPDATE settings SET value = 'a' WHERE key = 'USER_ID'"));

  it('lists the current user’s runs of that test, newest first, up to the limit', async () => {
    store('r1', 'a', '2026-01-01T10:00:00.000Z', result(true, 'first'));
    store('r2', 'a', '2026-01-02T10:00:00.000Z', result(false, 'second'));
    store('r3', 'b', '2026-01-03T10:00:00.000Z', result(true, 'other user'));
    store('r4', 'a', '2026-01-04T10:00:00.000Z', result(true, 'other test'), 'token-estimate');
    store('r5', 'a', '2026-01-05T10:00:00.000Z', result(true, 'third'));
    expect((await listRecentRuns('first-turn-billing', 2)).map((r) => [r.id, r.ok, r.preview])).toEqual([
      ['r5', true, 'third'],
      ['r2', false, 'second'],
    ]);
    sql("UPDATE settings SET value = '' WHERE key = 'USER_ID'");
    expect(await listRecentRuns('first-turn-billing')).toEqual([]);
  });

  it.each([
    ['long output', result(true, 'x'.repeat(200)), { ok: true, durationMs: 1500, preview: 'x'.repeat(120) }],
    ['unparsable json', `{broken ${'y'.repeat(200)}`, { ok: false, durationMs: null, preview: `{broken ${'y'.repeat(112)}` }],
    ['json without ok', JSON.stringify({ output: 'hm' }), { ok: false, durationMs: null, preview: 'hm' }],
  ])('%s', async (_name, json, expected) => {
    store('r1', 'a', '2026-01-01T10:00:00.000Z', json);
    const [run] = await listRecentRuns('first-turn-billing');
    expect({ ok: run!.ok, durationMs: run!.durationMs, preview: run!.preview }).toEqual(expected);
  });
});
