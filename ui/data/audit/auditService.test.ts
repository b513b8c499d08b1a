import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb } from '../db/database';
import { installDataHost, type DataHost } from '../../test/dataHost';
import { logAuditEvent } from './auditService';

let data: DataHost;

beforeEach(async () => {
  data = installDataHost();
  await getDb();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  data.sqlite.close();
});

const signIn = (user: string) => data.sqlite.raw.prepare("INSERT OR REPLACE INTO settings (key, value) VALUES ('USER_ID', ?)").run(user);
const rows = () => data.sqlite.raw.prepare('SELECT * FROM audit_log').all() as Record<string, unknown>[];

describe('logAuditEvent', () => {
  it.each([
    ['without details', undefined, null],
    ['with details', 'rows=3', 'rows=3'],
  ])('records an event %s for the current user', async (_name, details, stored) => {
    signIn('u1');
    await logAuditEvent('auth', 'auth.login.success', details);
    const [row] = rows();
    expect(row).toMatchObject({ user_id: 'u1', category: 'auth', action: 'auth.login.success', details: stored });
    expect(row!.id).toMatch(/^[0-9a-f-]{36}$/);
    expect(Date.parse(row!.ts as string)).toBeGreaterThan(Date.now() - 5_000);
  });

  it('records nothing without a signed-in user', async () => {
    signIn('');
    await logAuditEvent('auth', 'auth.logout');
    expect(rows()).toEqual([]);
  });

  it('logs a database failure and does not throw', async () => {
    signIn('u1');
    data.sqlite.failExecute = (q) => (q.includes('audit_log') ? 'disk I/O error' : null);
    await expect(logAuditEvent('export', 'export.csv.audit', 'rows=1')).resolves.toBeUndefined();
    expect(console.error).toHaveBeenCalledWith('[auditService] logAuditEvent failed:', 'disk I/O error');
  });
});
