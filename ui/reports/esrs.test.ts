import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { buildEsrsCsv, buildEsrsXbrl, esrsPeriod, formatXbrlNumber, xmlEscape, type EsrsExport } from './esrs';

const fixture: EsrsExport = {
  organisation: 'A&B "Nord"',
  userName: 'Kari',
  userEmail: 'kari@example.no',
  periodStart: '2025-12-17',
  periodEnd: '2026-12-17',
  totals: { energyKwh: 2, co2Kg: 1.4388489, waterLiters: 9.2165898, gpuHours: 0.0004, datacenterAreaM2: 0.00002, tokensUsed: 2_000_000, requestCount: 42 },
};

describe('formatXbrlNumber', () => {
  it.each([
    [1234.5678, '1234.57'],
    [1, '1.00'],
    [0.5, '0.500000'],
    [0.001, '0.001000'],
    [0.0004, '4.000000e-4'],
    [0.00012345, '1.234500e-4'],
    [0, '0.000000e+0'],
    [Infinity, '0'],
    [Number.NaN, '0'],
  ])('%s → %s', (value, text) => {
    expect(formatXbrlNumber(value)).toBe(text);
  });
});

describe('the XBRL instance', () => {
  const { xml, facts } = buildEsrsXbrl(fixture);

  it('is well-formed XML with the namespaces, one context, six units and seven facts in order', () => {
    const dir = mkdtempSync(join(tmpdir(), 'tvk-xbrl-'));
    try {
      const file = join(dir, 'e1.xbrl');
      writeFileSync(file, xml);
      execFileSync('xmllint', ['--noout', file]);
      const root = execFileSync('xmllint', ['--xpath', 'count(/*/*[local-name()="unit"])', file], { encoding: 'utf8' });
      expect(root.trim()).toBe('6');
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
    expect(xml.startsWith('<?xml version="1.0" encoding="UTF-8"?>\n<xbrli:xbrl\n    xmlns:xbrli="http://www.xbrl.org/2003/instance"\n    xmlns:xbrldi="http://xbrl.org/2006/xbrldi"\n    xmlns:iso4217="http://www.xbrl.org/2003/iso4217"\n    xmlns:utr="http://www.xbrl.org/2009/utr"\n    xmlns:esrs="https://xbrl.efrag.org/taxonomy/esrs/2023-12-22">\n  <xbrli:context id="C_PERIOD">\n')).toBe(true);
    expect(xml).toMatch(/\n {6}<xbrli:identifier scheme="https:\/\/[^"]+">A&amp;B &quot;Nord&quot;<\/xbrli:identifier>\n/);
    expect(xml).toContain('      <xbrli:startDate>2025-12-17</xbrli:startDate>\n      <xbrli:endDate>2026-12-17</xbrli:endDate>\n');
    expect(xml).toContain('  <xbrli:unit id="U_m2"><xbrli:measure>utr:m2</xbrli:measure></xbrli:unit>\n');
    const factLines = xml.split('\n').filter((l) => l.startsWith('    <esrs:'));
    expect(factLines).toEqual([
      '    <esrs:EnergyConsumption contextRef="C_PERIOD" unitRef="U_kWh" decimals="6">2.00</esrs:EnergyConsumption>',
      '    <esrs:GrossDirectGHGEmissionsCO2Equivalents contextRef="C_PERIOD" unitRef="U_kg" decimals="6">1.44</esrs:GrossDirectGHGEmissionsCO2Equivalents>',
      '    <esrs:WaterWithdrawal contextRef="C_PERIOD" unitRef="U_L" decimals="6">9.22</esrs:WaterWithdrawal>',
      '    <esrs:ComputeGpuHours contextRef="C_PERIOD" unitRef="U_h" decimals="6">4.000000e-4</esrs:ComputeGpuHours>',
      '    <esrs:DatacenterFloorArea contextRef="C_PERIOD" unitRef="U_m2" decimals="6">2.000000e-5</esrs:DatacenterFloorArea>',
      '    <esrs:TokensConsumed contextRef="C_PERIOD" unitRef="U_pure" decimals="6">2000000</esrs:TokensConsumed>',
      '    <esrs:AiRequests contextRef="C_PERIOD" unitRef="U_pure" decimals="6">42</esrs:AiRequests>',
    ]);
    expect(facts).toHaveLength(7);
    expect(xml.endsWith('\n</xbrli:xbrl>\n')).toBe(true);
  });

  it('falls back to name, e-mail and then the generic identifier', () => {
    const id = (e: Partial<EsrsExport>) => /<xbrli:identifier[^>]*>([^<]*)</.exec(buildEsrsXbrl({ ...fixture, ...e }).xml)![1];
    expect(id({ organisation: '' })).toBe('Kari');
    expect(id({ organisation: '', userName: '' })).toBe('kari@example.no');
    expect(id({ organisation: '', userName: '', userEmail: '' })).toBe('TVK user');
  });

  it('escapes the five XML characters, ampersand first', () => {
    expect(xmlEscape(`<a href='x'>&amp;"</a>`)).toBe('&lt;a href=&apos;x&apos;&gt;&amp;amp;&quot;&lt;/a&gt;');
  });
});

describe('the compliance CSV', () => {
  it('is exactly the seven facts with the organisation quoted', () => {
    expect(buildEsrsCsv(fixture)).toBe(
      [
        'element,value,unit,context_period_start,context_period_end,organisation',
        'esrs:EnergyConsumption,2.00,kWh,2025-12-17,2026-12-17,"A&B ""Nord"""',
        'esrs:GrossDirectGHGEmissionsCO2Equivalents,1.44,kg,2025-12-17,2026-12-17,"A&B ""Nord"""',
        'esrs:WaterWithdrawal,9.22,L,2025-12-17,2026-12-17,"A&B ""Nord"""',
        'esrs:ComputeGpuHours,4.000000e-4,h,2025-12-17,2026-12-17,"A&B ""Nord"""',
        'esrs:DatacenterFloorArea,2.000000e-5,m2,2025-12-17,2026-12-17,"A&B ""Nord"""',
        'esrs:TokensConsumed,2000000,pure,2025-12-17,2026-12-17,"A&B ""Nord"""',
        'esrs:AiRequests,42,pure,2025-12-17,2026-12-17,"A&B ""Nord"""',
      ].join('\n'),
    );
  });

  it('leaves the organisation empty without company, name or e-mail', () => {
    const csv = buildEsrsCsv({ ...fixture, organisation: '', userName: '', userEmail: '' });
    expect(csv.split('\n')[1]!.endsWith(',2026-12-17,""')).toBe(true);
  });
});

describe('esrsPeriod', () => {
  const now = new Date('2026-03-15T12:00:00Z');
  it.each([
    ['year', '2025-03-15'],
    ['total', '2025-03-15'],
  ])('%s starts at %s and ends today', (period, start) => {
    expect(esrsPeriod(period, now)).toEqual({ start, end: '2026-03-15' });
  });

  it('month starts at the local midnight of the first, as a UTC date', () => {
    const expected = new Date(2026, 2, 1).toISOString().slice(0, 10);
    expect(esrsPeriod('month', now)).toEqual({ start: expected, end: '2026-03-15' });
  });
});
