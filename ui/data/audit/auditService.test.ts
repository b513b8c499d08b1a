import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb } from '../db/database';
import { installDataHost, type DataHost } from '../../test/dataHost';
import { listAuditEvents, logAuditEvent } from './auditService';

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

describe('listAuditEvents', () => {
  it("lists only the current user's events, newest first, up to the limit", async () => {
    const insert = data.sqlite.raw.prepare('INSERT INTO audit_log (id, user_id, category, action, details, ts) VALUES (?, ?, ?, ?, ?, ?)');
    insert.run('a', 'u1', 'auth', 'auth.login.success', null, '2026-01-01T10:00:00.000Z');
    insert.run('b', 'u1', 'export', 'export.pdf.orvex', null, '2026-01-03T10:00:00.000Z');
    insert.run('c', 'u2', 'auth', 'auth.logout', null, '2026-01-04T10:00:00.000Z');
    insert.run('d', 'u1', 'auth', 'auth.logout', null, '2026-01-02T10:00:00.000Z');
    signIn('u1');
    expect((await listAuditEvents()).map((e) => e.id)).toEqual(['b', 'd', 'a']);
    expect((await listAuditEvents(2)).map((e) => e.id)).toEqual(['b', 'd']);
    signIn('');
    expect(await listAuditEvents()).toEqual([]);
  });
});
