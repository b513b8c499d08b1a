// The report and log pages: what they show and how an export reaches the host.
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb } from '../data/db/database';
import { emptyBillingSummary, type DashboardSnapshot } from '../data/billing/dashboardSnapshot';
import { useDisplayPrefs } from '../shared/display/displayPrefs';
import { installDataHost, type DataHost } from '../test/dataHost';
import { AuditLogView } from './AuditLogView';
import { ClimateReportView } from './ClimateReportView';
import { ComplianceReportView } from './ComplianceReportView';
import { ModelDistributionView } from './ModelDistributionView';
import { buildEsrsCsv, esrsPeriod } from './esrs';

const snapshot: DashboardSnapshot = {
  plan: { planCode: 'team', planName: 'Team', employeeCount: 3, companyName: 'A&B "Nord"' },
  employees: null,
  apiKeyCount: null,
  billing: {
    today: emptyBillingSummary(),
    month: { ...emptyBillingSummary(), tokensUsed: 1234, requestCount: 5 },
    total: { ...emptyBillingSummary(), tokensUsed: 2_000_000, requestCount: 42 },
    daily30: [],
    recentEntries: [],
  },
  environment: { energyKwh: 2, co2Kg: 1.44, waterLiters: 9.2, gpuHours: 0.5, datacenterAreaM2: 0.00002 },
  fetchedAtMs: 0,
};

vi.mock('../data/billing/dashboardSnapshot', async (original) => ({
  ...(await original<typeof import('../data/billing/dashboardSnapshot')>()),
  getDashboardSnapshot: () => Promise.resolve(snapshot),
}));

let data: DataHost;
let chosenPath: string | null;
beforeEach(async () => {
  data = installDataHost();
  await getDb();
  data.sqlite.raw.prepare("INSERT OR REPLACE INTO settings (key, value) VALUES ('USER_ID', 'u1')").run();
  chosenPath = '/home/kari/report.pdf';
  data.host.handle('plugin:dialog|save', () => chosenPath);
  data.host.handle('write_binary_file', () => null);
  data.host.handle('write_text_file', () => null);
  useDisplayPrefs.setState({ language: 'en', currency: 'usd', usdRates: {} });
});
afterEach(() => data.sqlite.close());

const auditRows = () => data.sqlite.raw.prepare('SELECT category, action, details FROM audit_log').all();
const show = (ui: React.ReactElement) => render(<MemoryRouter>{ui}</MemoryRouter>);
const today = () => new Date().toISOString().slice(0, 10);
// The button is there, disabled, until the figures have loaded; a click on it
// then would do nothing.
async function clickGenerate() {
  const button = await screen.findByRole('button', { name: 'Generate PDF' });
  await waitFor(() => expect(button).toBeEnabled());
  fireEvent.click(button);
}

describe('the climate report', () => {
  it('exports the chosen period as a PDF, shows where it went and records it', async () => {
    show(<ClimateReportView />);
    expect(await screen.findByText('1 234')).toBeInTheDocument();
    fireEvent.change(screen.getByRole('combobox'), { target: { value: 'year' } });
    expect(screen.getByText('2 000 000')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Generate PDF' }));
    // The PDF library loads on first use, which takes a while on a busy machine.
    expect(await screen.findByText('/home/kari/report.pdf', {}, { timeout: 10_000 })).toBeInTheDocument();
    expect(screen.getByRole('status')).toHaveTextContent('Saved to: /home/kari/report.pdf');
    expect(data.host.callsOf('plugin:dialog|save')).toEqual([{ defaultPath: `klimarapport-${today()}.pdf`, filters: [{ name: 'PDF', extensions: ['pdf'] }] }]);
    const [write] = data.host.callsOf('write_binary_file') as { path: string; contents: number[] }[];
    expect(write!.path).toBe('/home/kari/report.pdf');
    expect(String.fromCharCode(...write!.contents.slice(0, 5))).toBe('%PDF-');
    await waitFor(() => expect(auditRows()).toEqual([{ category: 'export', action: 'export.pdf.klima', details: 'period=year' }]));
  });

  it('writes nothing and records nothing when the dialog is cancelled', async () => {
    chosenPath = null;
    show(<ClimateReportView />);
    await clickGenerate();
    await waitFor(() => expect(data.host.callsOf('plugin:dialog|save')).toHaveLength(1), { timeout: 10_000 });
    await waitFor(() => expect(screen.getByRole('button', { name: 'Generate PDF' })).toBeEnabled());
    expect(data.host.callsOf('write_binary_file')).toEqual([]);
    expect(screen.queryByText(/Saved to/)).toBeNull();
    expect(auditRows()).toEqual([]);
  });

  it('shows the host error of a failed write and records nothing', async () => {
    data.host.handle('write_binary_file', () => Promise.reject('Permission denied (os error 13)'));
    show(<ClimateReportView />);
    await clickGenerate();
    expect(await screen.findByRole('alert', {}, { timeout: 10_000 })).toHaveTextContent('Permission denied (os error 13)');
    expect(auditRows()).toEqual([]);
  });
});

describe('the compliance export', () => {
  it('writes the CSV of the month with the environment of the last 365 days', async () => {
    chosenPath = '/tmp/e1.csv';
    show(<ComplianceReportView />);
    fireEvent.change(await screen.findByRole('combobox'), { target: { value: 'month' } });
    expect(screen.getByText('1234')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Generate CSV' }));
    await screen.findByText('/tmp/e1.csv');
    const { start, end } = esrsPeriod('month');
    expect(data.host.callsOf('write_text_file')).toEqual([
      {
        path: '/tmp/e1.csv',
        contents: buildEsrsCsv({
          organisation: 'A&B "Nord"',
          userName: '',
          userEmail: '',
          periodStart: start,
          periodEnd: end,
          totals: { ...snapshot.environment, tokensUsed: 1234, requestCount: 5 },
        }),
      },
    ]);
    expect(data.host.callsOf('plugin:dialog|save')[0]).toEqual({ defaultPath: `compliance-esrs-e1-${today()}.csv`, filters: [{ name: 'CSV', extensions: ['csv'] }] });
    await waitFor(() => expect(auditRows()).toEqual([{ category: 'export', action: 'export.csv.compliance', details: 'period=month' }]));
  });
});

describe('the local reports and logs', () => {
  it('keeps the model export disabled without usage', async () => {
    show(<ModelDistributionView />);
    expect(await screen.findByText('No model usage recorded yet.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Generate PDF' })).toBeDisabled();
  });

  it('shows audit categories by name and exports the log with one more event', async () => {
    const insert = data.sqlite.raw.prepare('INSERT INTO audit_log (id, user_id, category, action, details, ts) VALUES (?, ?, ?, ?, ?, ?)');
    insert.run('a', 'u1', 'auth', 'auth.login.success', null, '2026-01-01T10:00:00.000Z');
    insert.run('b', 'u1', 'custom', 'custom.thing', 'x=1', '2026-01-02T10:00:00.000Z');
    chosenPath = '/tmp/audit.csv';
    show(<AuditLogView />);
    expect(await screen.findByText('Authentication')).toHaveClass('text-vanto-accent');
    expect(screen.getByText('custom')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Export CSV' }));
    await waitFor(() => expect(data.host.callsOf('write_text_file')).toHaveLength(1));
    expect((data.host.callsOf('write_text_file')[0] as { contents: string }).contents.split('\n')).toEqual([
      'timestamp,category,action,details',
      '2026-01-02T10:00:00.000Z,custom,custom.thing,"x=1"',
      '2026-01-01T10:00:00.000Z,auth,auth.login.success,""',
    ]);
    expect(data.host.callsOf('plugin:dialog|save')[0]).toMatchObject({ defaultPath: `audit-log-${today()}.csv` });
    // The log exports show no success line.
    expect(screen.queryByText(/Saved to/)).toBeNull();
    await waitFor(() => expect(auditRows()).toContainEqual({ category: 'export', action: 'export.csv.audit', details: 'rows=2' }));
  });

  it('reads at most 2000 events, renders only those near the view and exports all it read', async () => {
    const insert = data.sqlite.raw.prepare('INSERT INTO audit_log (id, user_id, category, action, details, ts) VALUES (?, ?, ?, ?, ?, ?)');
    data.sqlite.raw.transaction(() => {
      for (let i = 0; i < 2001; i++) insert.run(`e${i}`, 'u1', 'data', `data.row.${i}`, null, new Date(Date.UTC(2026, 0, 1, 0, 0, i)).toISOString());
    })();
    chosenPath = '/tmp/audit.csv';
    show(<AuditLogView />);
    expect(await screen.findByText('data.row.2000')).toBeInTheDocument();
    expect(screen.getAllByRole('row').length).toBeLessThan(100);
    fireEvent.click(screen.getByRole('button', { name: 'Export CSV' }));
    await waitFor(() => expect(data.host.callsOf('write_text_file')).toHaveLength(1));
    const lines = (data.host.callsOf('write_text_file')[0] as { contents: string }).contents.split('\n');
    expect(lines).toHaveLength(2001);
    expect(lines[2000]).toContain('data.row.1,');
    await waitFor(() => expect(auditRows()).toContainEqual({ category: 'export', action: 'export.csv.audit', details: 'rows=2000' }));
  });
});
