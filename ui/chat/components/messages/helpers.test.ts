import { describe, expect, it } from 'vitest';
import { compressionPercent } from './CompressionBar';
import { ownKeyCosts } from './OwnKeyEstimate';
import { providerDisplayName } from './providerDisplayName';
import { readToolCall, summarize } from './toolCall';
import { safeHttpUrl, trustBand } from './trust';
import { elapsedLabel } from './TypingIndicator';

describe('providerDisplayName', () => {
  it.each([
    ['gpt-4o-mini', 'OpenAI / GPT-4o Mini'],
    ['openai/gpt-4o', 'OpenAI / GPT-4o'],
    ['claude-3-5-sonnet', 'Anthropic / Claude 3-5 Sonnet'],
    ['gemini-1.5-flash', 'Google / Gemini 1.5 Flash'],
    ['o3-mini', 'OpenAI / o3 Mini'],
    ['llama-3-70b', 'Meta / llama-3-70b'],
    ['acme/thing', 'acme / thing'],
    ['openai/', 'OpenAI'],
    ['some-unknown-model', 'some-unknown-model'],
    ['constructor', 'constructor'],
  ])('%s → %s', (input, expected) => {
    expect(providerDisplayName(input)).toBe(expected);
  });
});

describe('compressionPercent', () => {
  it.each([
    [0.62, 62],
    [62, 62],
    [0.999, 99],
    [150, 99],
    [1, 99],
    [0.001, 0],
  ])('%s → %s %%', (ratio, pct) => {
    expect(compressionPercent(ratio)).toBe(pct);
  });
});

describe('trustBand', () => {
  it.each([
    [100, 'kvr.verified', '#3fb950'],
    [90, 'kvr.verified', '#3fb950'],
    [89, 'kvr.high', '#00b4d8'],
    [70, 'kvr.high', '#00b4d8'],
    [69, 'kvr.medium', '#d29922'],
    [40, 'kvr.medium', '#d29922'],
    [39, 'kvr.low', '#f85149'],
  ])('%s → %s', (confidence, key, color) => {
    expect(trustBand(confidence)).toEqual({ labelKey: key, color });
  });
});

describe('safeHttpUrl', () => {
  it.each([
    ['https://example.org/a', 'https://example.org/a'],
    ['http://example.org/', 'http://example.org/'],
    ['javascript:alert(1)', null],
    [' JavaScript:alert(1)', null],
    ['data:text/html,<script>alert(1)</script>', null],
    ['file:///etc/passwd', null],
    ['/relative', null],
    [42, null],
  ])('%s', (input, expected) => {
    expect(safeHttpUrl(input)).toBe(expected);
  });
});

describe('tool calls', () => {
  it('reads the name and error flag', () => {
    expect(readToolCall('tool:search:error', 'x')).toMatchObject({ name: 'search', isError: true, parsed: undefined });
    expect(readToolCall('tool:read_file', '{"args":{"p":1}}')).toMatchObject({ name: 'read_file', isError: false, summary: '{"p":1}' });
  });
  it.each([
    [80, false],
    [81, true],
  ])('compact args of %s characters are cut: %s', (length, cut) => {
    const args = { a: 'x'.repeat(length - 8) };
    expect(JSON.stringify(args)).toHaveLength(length);
    const summary = summarize(args);
    expect(summary).toHaveLength(cut ? 78 : length);
    expect(summary.endsWith('…')).toBe(cut);
  });
});

describe('elapsedLabel', () => {
  it.each([
    [4, ''],
    [5, '5s'],
    [59, '59s'],
    [60, '1:00'],
    [125, '2:05'],
  ])('%s s → %s', (s, label) => {
    expect(elapsedLabel(s)).toBe(label);
  });
});

describe('ownKeyCosts', () => {
  it('prices input with and without the compression share', () => {
    // 40 characters → 10 input tokens; 80 → 20 output tokens.
    const c = ownKeyCosts(40, 80, 1, 2, 0.5)!;
    expect(c.without).toBeCloseTo(10 / 1000 + 40 / 1000);
    expect(c.with).toBeCloseTo(5 / 1000 + 40 / 1000);
  });
  it.each([
    ['ratio above 0.99 is clamped', 2, 0.01],
    ['negative ratio counts as 0', -1, 1],
  ])('%s', (_, ratio, inputShare) => {
    expect(ownKeyCosts(4000, 0, 1, 0, ratio)!.with).toBeCloseTo(inputShare);
  });
  it('treats a non-finite or negative price as 0 and empty texts as nothing', () => {
    expect(ownKeyCosts(4, 4, Number.NaN, -1, 0)).toEqual({ without: 0, with: 0 });
    expect(ownKeyCosts(0, 0, 1, 1, 0)).toBeNull();
  });
});
