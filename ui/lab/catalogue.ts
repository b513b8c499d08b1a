// The lab's catalogue as the page sees it, and a test's run history.
import { getCurrentUserId } from '../data/access/currentUser';
import { getDb } from '../data/db/database';
import type { LabDefinitionRow } from '../data/db/labDefinitions';

export interface LabTestDefinition {
  id: string;
  sortOrder: number;
  category: string;
  runner: string;
  ravivuCommand: string | null;
  scriptPathKey: string | null;
  durationEstimate: string;
  icon: string;
  name: string;
  summary: string;
  details: string;
  whatItMeasures: string | null;
  prerequisites: string | null;
  enabled: boolean;
}

export interface LabRunSummary {
  id: string;
  testType: string;
  runAt: string;
  ok: boolean;
  durationMs: number | null;
  preview: string;
}

type StoredRow = LabDefinitionRow & { enabled: number };

export async function getLabTests(language: string): Promise<LabTestDefinition[]> {
  const db = await getDb();
  // Rows that share a sort order come in a stable order.
  const rows = await db.select<StoredRow>('SELECT * FROM lab_test_definitions WHERE enabled = 1 ORDER BY sort_order, id');
  const nb = language === 'nb';
  return rows.map((r) => ({
    id: r.id,
    sortOrder: r.sort_order,
    category: r.category,
    runner: r.runner,
    ravivuCommand: r.ravivu_command,
    scriptPathKey: r.script_path_key,
    durationEstimate: r.duration_estimate ?? '',
    icon: r.icon,
    name: nb ? r.name_nb : r.name_en,
    summary: nb ? r.summary_nb : r.summary_en,
    details: nb ? r.details_nb : r.details_en,
    whatItMeasures: nb ? r.what_it_measures_nb : r.what_it_measures_en,
    prerequisites: nb ? r.prerequisites_nb : r.prerequisites_en,
    enabled: r.enabled === 1,
  }));
}

const PREVIEW_CHARS = 120;

export async function listRecentRuns(testId: string, limit = 10): Promise<LabRunSummary[]> {
  const userId = await getCurrentUserId();
  if (!userId) return [];
  const db = await getDb();
  const rows = await db.select<{ id: string; test_type: string; run_at: string; result_json: string }>(
    'SELECT id, test_type, run_at, result_json FROM lab_results WHERE test_type = $1 AND user_id = $2 ORDER BY run_at DESC, id DESC LIMIT $3',
    [testId, userId, limit],
  );
  return rows.map((row) => {
    // A result that cannot be read is not a success.
    const summary: LabRunSummary = {
      id: row.id,
      testType: row.test_type,
      runAt: row.run_at,
      ok: false,
      durationMs: null,
      preview: row.result_json.slice(0, PREVIEW_CHARS),
    };
    try {
      const parsed: unknown = JSON.parse(row.result_json);
      if (parsed && typeof parsed === 'object') {
        const r = parsed as Record<string, unknown>;
        if (typeof r.ok === 'boolean') summary.ok = r.ok;
        if (typeof r.durationMs === 'number') summary.durationMs = r.durationMs;
        if (typeof r.output === 'string') summary.preview = r.output.slice(0, PREVIEW_CHARS);
      }
    } catch {
      // Shown through its raw start.
    }
    return summary;
  });
}
