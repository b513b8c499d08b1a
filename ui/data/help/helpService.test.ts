import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installDataHost, type DataHost } from '../../test/dataHost';
import { getDb } from '../db/database';
import { ARTICLE_SHAPES } from './helpContent';
import { HELP_ARTICLES_SEED, HELP_FAQ_SEED, seedHelpContent } from './helpSeed';
import { getHelpArticles, getHelpCategories, getHelpFaqs, searchHelpArticles, searchHelpFaqs } from './helpService';

let data: DataHost;
const count = (sql: string) => (data.sqlite.raw.prepare(sql).get() as { n: number }).n;

beforeEach(async () => {
  data = installDataHost();
  await getDb();
});
afterEach(() => data.sqlite.close());

describe('seeding', () => {
  it('a fresh database gets 24 articles and 10 questions per language; a second pass writes nothing', async () => {
    expect(count("SELECT COUNT(*) AS n FROM help_articles WHERE lang = 'en'")).toBe(24);
    expect(count("SELECT COUNT(*) AS n FROM help_articles WHERE lang = 'nb'")).toBe(24);
    expect(count('SELECT COUNT(*) AS n FROM help_faq')).toBe(20);
    expect(data.sqlite.raw.prepare("SELECT id FROM help_articles WHERE category = 'quickchat' AND lang = 'nb'").get()).toEqual({
      id: 'help-nb-quickchat-1000',
    });
    data.sqlite.raw.prepare("UPDATE help_articles SET title = 'edited' WHERE id = 'help-en-chat-200'").run();
    data.sqlite.raw.prepare("DELETE FROM help_faq WHERE id = 'faq-en-10'").run();
    await seedHelpContent(await getDb());
    expect(count("SELECT COUNT(*) AS n FROM help_articles WHERE title = 'edited'")).toBe(1);
    expect(count('SELECT COUNT(*) AS n FROM help_faq')).toBe(19);
  });

  it('a database that lost its Norwegian articles gets them back; edited rows and present questions stay', async () => {
    const raw = data.sqlite.raw;
    raw.prepare("DELETE FROM help_articles WHERE lang = 'nb'").run();
    raw.prepare("UPDATE help_articles SET title = 'edited' WHERE id = 'help-en-chat-200'").run();
    raw.prepare("UPDATE help_faq SET answer = 'kept' WHERE id = 'faq-nb-10'").run();
    raw.prepare("DELETE FROM help_faq WHERE id = 'faq-en-20'").run();
    await seedHelpContent(await getDb());
    expect(count("SELECT COUNT(*) AS n FROM help_articles WHERE lang = 'nb'")).toBe(24);
    expect(count("SELECT COUNT(*) AS n FROM help_articles WHERE title = 'edited'")).toBe(1);
    expect(count("SELECT COUNT(*) AS n FROM help_faq WHERE answer = 'kept'")).toBe(1);
    expect(count('SELECT COUNT(*) AS n FROM help_faq')).toBe(20);
  });

  it('every built-in text is there in both languages, articles of 350 to 800 characters, answers one paragraph', () => {
    for (const a of HELP_ARTICLES_SEED) {
      expect(a.title, a.id).not.toBe('');
      expect(a.body.length, a.id).toBeGreaterThanOrEqual(350);
      expect(a.body.length, a.id).toBeLessThanOrEqual(800);
    }
    for (const f of HELP_FAQ_SEED) {
      expect(f.question, f.id).not.toBe('');
      expect(f.answer, f.id).not.toMatch(/\n/);
      expect(f.answer.length, f.id).toBeGreaterThan(80);
    }
  });
});

describe('reading and searching', () => {
  it('lists articles and questions in order, and categories by their first article', async () => {
    expect((await getHelpArticles('en')).map((a) => a.sort_order)).toEqual(ARTICLE_SHAPES.map((s) => s.sortOrder));
    expect(await getHelpCategories('nb')).toEqual([
      'getting-started', 'chat', 'models', 'savings', 'knowledge-base', 'lab', 'analytics', 'settings', 'profile', 'quickchat', 'troubleshooting',
    ]);
    expect((await getHelpFaqs('en')).map((f) => f.id)).toEqual(HELP_FAQ_SEED.filter((f) => f.lang === 'en').map((f) => f.id));
  });

  it.each([
    ['quickchat', 'en', ['Using QuickChat (Alt+L)', 'QuickChat not appearing']],
    ['  quickchat  ', 'en', ['Using QuickChat (Alt+L)', 'QuickChat not appearing']],
    // Only ASCII letters fold case: "Ø" does not find "ø".
    ['første', 'nb', ['Logge inn for første gang']],
    ['FØRSTE', 'nb', []],
  ])('"%s" in %s finds the articles whose title or body has it', async (query, lang, titles) => {
    const found = (await searchHelpArticles(lang, query)).map((a) => a.title);
    for (const title of titles) expect(found).toContain(title);
    if (titles.length === 0) expect(found).toEqual([]);
  });

  it('"%" and "_" in a query are wildcards, and the query never changes the statement', async () => {
    data.sqlite.raw.prepare(
      "INSERT INTO help_faq (id, lang, sort_order, question, answer) VALUES ('x1', 'en', 500, 'About 50 of them', 'plain'), ('x2', 'en', 510, 'Quote''s test', 'plain')",
    ).run();
    const questions = async (q: string) => (await searchHelpFaqs('en', q)).map((f) => f.question);
    expect(await questions('50%')).toContain('About 50 of them');
    expect(await questions('A_out 50')).toContain('About 50 of them');
    expect(await questions("Quote's")).toEqual(["Quote's test"]);
    expect(await questions("' OR 1=1 --")).toEqual([]);
  });
});
