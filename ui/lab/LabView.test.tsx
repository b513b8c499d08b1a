import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { readFileSync } from 'node:fs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb } from '../data/db/database';
import { DEFAULT_SETTINGS, useSettingsStore } from '../data/settings/settingsStore';
import { INITIAL_MODEL_STATE, useModelStore } from '../models/stores/modelStore';
import { installDataHost, type DataHost } from '../test/dataHost';
import { chatAnswer, MODEL, type TurnAnswer } from '../test/labKit';
import type { LabRunOutcome } from './contract';
import { chartRows, exportRecord, formatPrice, MODEL_HEADER_ROW, modelRow, seriesColour } from './labFormat';
import { startLabRun, useLabRunStore } from './labRunStore';
import { LabView } from './LabView';
import { getLabTests } from './catalogue';

let data: DataHost;
let turns: TurnAnswer[];
let onTurn: (n: number) => void;
let turnCount: number;

beforeEach(async () => {
  data = installDataHost({ AUTH_TOKEN: 'tok-1' });
  await getDb();
  data.sqlite.raw.prepare("UPDATE settings SET value = 'user-a' WHERE key = 'USER_ID'").run();
  useSettingsStore.setState({ ...DEFAULT_SETTINGS, vantoApiKey: 'vk', vantoEndpoint: 'https://api.quorlan.example' });
  useModelStore.setState({ ...INITIAL_MODEL_STATE, models: [MODEL], isLoaded: true });
  useLabRunStore.setState({ isRunning: false, selectedTestId: null, output: '', cancelHandle: null, runId: 0 });
  turns = [];
  turnCount = 0;
  onTurn = () => {};
  data.respond = (req) => {
    if (!req.url.endsWith('/v1/chat/completions')) return { status: 200, body: 'up', headers: { 'x-vanto-version': '3' } };
    turnCount++;
    onTurn(turnCount);
    return chatAnswer(turns.shift() ?? { reply: 'OK' });
  };
  for (const method of ['warn', 'error'] as const) vi.spyOn(console, method).mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  useSettingsStore.setState(DEFAULT_SETTINGS);
  useModelStore.setState(INITIAL_MODEL_STATE);
  data.sqlite.close();
});

const cleanBilling: TurnAnswer = {
  reply: 'OK',
  headers: { 'x-vanto-gross-savings-usd': 0.001, 'x-vanto-customer-savings-usd': 0.0006, 'x-vanto-quorlan-profit-usd': 0.0004, 'x-vanto-request-id': 'r1' },
};

async function openLab() {
  render(<LabView />);
  await screen.findByRole('button', { name: /^(Run Test|Kjør test) — / });
}

async function choose(name: string) {
  fireEvent.click(screen.getByRole('button', { name: /Choose a test|Velg en test/ }));
  fireEvent.click(within(screen.getByRole('listbox')).getByText(name));
  await screen.findByRole('button', { name: new RegExp(`— ${name}$`) });
}

describe('lab page', () => {
  it('selects the first test and offers its cost, model choice and the source of the files that run', async () => {
    await openLab();
    expect(useLabRunStore.getState().selectedTestId).toBe('compression-savings');
    screen.getByRole('button', { name: 'Run Test — ORVEX compression savings' });
    expect(screen.getByText(/Estimated cost: ~0\.020000 USD/)).toBeInTheDocument();
    const options = within(screen.getByLabelText('Run with model')).getAllByRole('option').map((o) => o.textContent);
    expect(options.map((o) => o!.replace(/\u00a0/g, ' '))).toEqual(['Auto — pick cheapest available', MODEL_HEADER_ROW, modelRow(MODEL)]);

    fireEvent.click(screen.getByRole('button', { name: 'View source' }));
    const file = (name: string) => readFileSync(new URL(name, import.meta.url), 'utf8');
    expect(screen.getByTestId('lab-source').textContent).toBe(file('./tests/compressionSavings.ts'));
    fireEvent.click(screen.getByRole('tab', { name: 'Shared helpers (helpers.ts)' }));
    expect(screen.getByTestId('lab-source').textContent).toBe(file('./helpers.ts'));
    fireEvent.click(screen.getByRole('tab', { name: 'Type definitions (contract.ts)' }));
    expect(screen.getByTestId('lab-source').textContent).toBe(file('./contract.ts'));
  });

  it('the health probe has no cost, model choice or source, and its result no verdict', async () => {
    await openLab();
    await choose('ORVEX health-check');
    expect(screen.queryByText(/Estimated cost/)).toBeNull();
    expect(screen.queryByLabelText('Run with model')).toBeNull();
    expect(screen.queryByRole('button', { name: 'View source' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Run Test — ORVEX health-check' }));
    await screen.findByText('Passed');
    expect(screen.queryByRole('status')).toBeNull();
    expect(screen.getByTestId('lab-output').textContent).toContain('  x-vanto-version: 3');
  });

  it('runs a test in Norwegian, shows its verdict and metrics, lists the run, and exports through the save dialog', async () => {
    useSettingsStore.setState({ language: 'nb' });
    await openLab();
    await choose('Førsteturs-billing-integritet');
    turns = [cleanBilling];
    fireEvent.click(screen.getByRole('button', { name: 'Kjør test — Førsteturs-billing-integritet' }));
    await screen.findByText('Bestått');
    expect(screen.getByRole('status').textContent).toBe('Verdict: Billing-pipelinen fyrte fra tur 1 med ren 60/40-splitt');
    expect(within(screen.getByTestId('lab-metrics')).getByText('quorlanProfitUsd').nextSibling!.textContent).toBe('0.000400 USD');
    await waitFor(() => expect(within(screen.getByTestId('lab-history')).getAllByRole('listitem')).toHaveLength(1));

    data.host.handle('plugin:dialog|save', () => null);
    fireEvent.click(screen.getByRole('button', { name: 'Eksporter kjøring som JSON' }));
    await waitFor(() => expect(data.host.callsOf('plugin:dialog|save')).toHaveLength(1));
    expect(data.host.callsOf('plugin:dialog|save')[0]).toEqual({
      defaultPath: expect.stringMatching(/^lab-first-turn-billing-\d{13}\.json$/),
      filters: [{ name: 'JSON', extensions: ['json'] }],
    });

    const written: { path: string; contents: string }[] = [];
    data.host.handle('plugin:dialog|save', () => '/home/kari/lab.json');
    data.host.handle('write_text_file', (p: { path: string; contents: string }) => void written.push(p));
    fireEvent.click(screen.getByRole('button', { name: 'Eksporter kjøring som JSON' }));
    await waitFor(() => expect(written).toHaveLength(1));
    expect(data.host.callsOf('write_text_file')).toHaveLength(1);
    const record = JSON.parse(written[0]!.contents) as Record<string, unknown>;
    expect(written[0]!.path).toBe('/home/kari/lab.json');
    expect(Object.keys(record)).toEqual(['testId', 'testName', 'runAt', 'ok', 'verdict', 'durationMs', 'metrics', 'chart', 'output']);
    expect(record).toMatchObject({ testId: 'first-turn-billing', testName: 'Førsteturs-billing-integritet', ok: true, verdict: 'Billing pipeline fired from turn 1 with a clean 60/40 split', chart: [] });
  });

  it('an export that fails warns and shows the error, keeping the result', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    await openLab();
    await choose('Token & cost estimate');
    fireEvent.click(screen.getByRole('button', { name: 'Run Test — Token & cost estimate' }));
    await screen.findByText('Passed');
    data.host.handle('plugin:dialog|save', () => '/nope/x.json');
    data.host.handle('write_text_file', () => {
      throw 'Permission denied (os error 13)';
    });
    fireEvent.click(screen.getByRole('button', { name: 'Export run as JSON' }));
    await waitFor(() => expect(alert).toHaveBeenCalledWith('Error: Permission denied (os error 13)'));
    expect(screen.getByText('Passed')).toBeInTheDocument();
  });

  it('with own keys and no active key there is no model choice', async () => {
    useSettingsStore.setState({ apiMode: 'own-key', providerKeys: [] });
    await openLab();
    expect(screen.queryByLabelText('Run with model')).toBeNull();
  });
});

describe('run store', () => {
  it('sign-out during a run stops it: no further call, no log in the store, nothing stored', async () => {
    const [definition] = await getLabTests('en'); // compression-savings
    // The database keeps USER_ID at sign-out; only the store's reset says the user left.
    onTurn = (n) => {
      if (n === 2) useLabRunStore.getState().resetForLogout();
    };
    const outcome = await startLabRun(definition!, '');
    expect(outcome).toBeNull();
    expect(turnCount).toBe(2);
    expect(useLabRunStore.getState()).toMatchObject({ isRunning: false, output: '', selectedTestId: null });
    expect(data.sqlite.raw.prepare('SELECT COUNT(*) AS n FROM lab_results').get()).toEqual({ n: 0 });
  });

  it('a second start while one runs is ignored', async () => {
    const [definition] = await getLabTests('en');
    let second: Promise<LabRunOutcome | null> | null = null;
    onTurn = (n) => {
      if (n === 1) second = startLabRun(definition!, '');
      useLabRunStore.getState().cancelHandle?.abort();
    };
    const first = await startLabRun(definition!, 'my-model');
    expect(await second).toBeNull();
    expect(first).toMatchObject({ ok: false, verdict: 'Below threshold — late-turn compression 0.0% (need ≥30%)' });
    expect(JSON.parse(data.requests.find((r) => r.url.endsWith('/completions'))!.body!).model).toBe('my-model');
  });
});

describe('page formatting', () => {
  it.each([
    [0.004, '$0.00400'],
    [0.02, '$0.0200'],
    [0.0005, '$0.000500'],
    [0.01, '$0.0100'],
    [0, '—'],
    [undefined, '—'],
  ])('price %s → %s', (price, text) => {
    expect(formatPrice(price)).toBe(text);
  });

  it('model rows cut and pad their columns', () => {
    expect(MODEL_HEADER_ROW).toBe('PROVIDER     MODEL                            INPUT/1K  OUTPUT/1K');
    expect(modelRow({ ...MODEL, provider: 'A very long provider', name: '', id: 'x'.repeat(40), outputPricePer1k: 0 })).toBe(
      `A very long  ${'x'.repeat(30)}  $0.000150          —`,
    );
  });

  it('groups chart points by x in series order and colours the series', () => {
    const { rows, series } = chartRows([
      { series: 'oracle', x: 2, y: 5 },
      { series: 'original', x: 1, y: 10 },
      { series: 'oracle', x: 1, y: 4 },
    ]);
    expect(rows).toEqual([{ x: 1, original: 10, oracle: 4 }, { x: 2, oracle: 5 }]);
    expect(series).toEqual(['oracle', 'original']);
    expect([seriesColour('original', 5), seriesColour('recall', 0), seriesColour('oracle', 2), seriesColour('x', 5)]).toEqual([
      '#f85149', '#00b4d8', '#d29922', '#3fb950',
    ]);
  });

  it('export record has empty lists when a result has none', () => {
    const text = exportRecord('t', 'T', { ok: false, output: 'o', durationMs: 5 }, new Date('2026-01-01T00:00:00Z'));
    expect(text).toBe(JSON.stringify({ testId: 't', testName: 'T', runAt: '2026-01-01T00:00:00.000Z', ok: false, durationMs: 5, metrics: [], chart: [], output: 'o' }, null, 2));
  });
});
