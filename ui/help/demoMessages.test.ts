import { describe, expect, it } from 'vitest';
import { TRANSLATIONS } from '../shared/i18n/translations';
import { DEMO_CATEGORIES, DEMO_MESSAGES, estimatePromptTokens, isCollapsible } from './demoMessages';

// English label and the allowed length of the English text.
const PROMPTS: [id: string, label: string, min: number, max: number][] = [
  ['m01', 'Compare top three models', 1, 199],
  ['m02', 'LinkedIn headlines', 1, 199],
  ['m03', 'AGI in 30 seconds', 1, 99],
  ['m04', 'Delivery delay email', 1, 199],
  ['m05', 'Backend interview questions', 1, 199],
  ['m06', '14-day TypeScript plan', 1, 199],
  ['m07', 'Python refactor', 162, 218],
  ['m08', '5 ethical AI principles', 1, 199],
  ['m09', 'Summarize research report', 1530, 2070],
  ['m10', 'Customer data analysis', 1148, 1552],
  ['m11', 'Action items from meeting', 1275, 1725],
  ['m12', 'Contract risk analysis', 1063, 1437],
  ['m13', 'Logic puzzle: three brothers', 1, 199],
  ['m14', 'AI in HR recruitment debate', 170, 230],
  ['m15', 'Fact-check: Norway renewable', 1, 199],
  ['m16', 'SaaS go-to-market math', 340, 460],
  ['m17', 'Cache strategy for microservices', 289, 391],
  ['m18', 'Norwegian idiom: bjørnetjeneste', 204, 276],
  ['m19', 'Polite neighbour SMS', 1, 199],
  ['m20', 'Bokmål: bok vs boka', 1, 199],
];

type Prompt = { label: string; text: string };
// A missing prompt reads as empty, which fails every check below.
const prompt = (lang: 'en' | 'nb', id: string): Prompt =>
  (TRANSLATIONS[lang].demoMessages as unknown as Record<string, Prompt | undefined>)[id] ?? { label: '', text: '' };

describe('demo prompts', () => {
  it('the dictionary has every prompt in both languages, English at its length', () => {
    expect(DEMO_MESSAGES.map((m) => m.id)).toEqual(PROMPTS.map(([id]) => id));
    for (const [id, label, min, max] of PROMPTS) {
      const en = prompt('en', id);
      const nb = prompt('nb', id);
      expect(en.label, id).toBe(label);
      expect(nb.label.trim(), id).not.toBe('');
      // A Norwegian text far from the English length is missing a part.
      expect(nb.text.length / en.text.length, id).toBeGreaterThan(0.7);
      expect(nb.text.length / en.text.length, id).toBeLessThan(1.4);
      expect(en.text.length, id).toBeGreaterThanOrEqual(min);
      expect(en.text.length, id).toBeLessThanOrEqual(max);
    }
    expect(prompt('en', 'm07').text.split('\n')).toHaveLength(6);
    const customers = prompt('en', 'm10').text;
    expect(JSON.parse(customers.slice(customers.indexOf('[')))).toHaveLength(8);
  });

  it('filters by category in order, "long" giving m09 to m12', () => {
    expect(DEMO_CATEGORIES).toEqual(['short', 'business', 'long', 'reasoning', 'recall', 'norwegian']);
    expect(DEMO_MESSAGES.filter((m) => m.category === 'long').map((m) => m.id)).toEqual(['m09', 'm10', 'm11', 'm12']);
  });

  it('estimates tokens and folds long texts', () => {
    expect(estimatePromptTokens('x')).toBe(1);
    expect(estimatePromptTokens('')).toBe(1);
    expect(estimatePromptTokens('x'.repeat(9))).toBe(3);
    expect(isCollapsible('x'.repeat(240))).toBe(false);
    expect(isCollapsible('x'.repeat(241))).toBe(true);
    expect(isCollapsible('a\nb\nc')).toBe(false);
    expect(isCollapsible('a\nb\nc\nd')).toBe(true);
  });
});
