// Reading and searching the help centre's tables.
import { getDb } from '../db/database';
import type { HelpArticle, HelpFaq } from './helpSeed';

export type { HelpArticle, HelpFaq, HelpLang } from './helpSeed';

export async function getHelpArticles(lang: string): Promise<HelpArticle[]> {
  const db = await getDb();
  return db.select<HelpArticle>('SELECT * FROM help_articles WHERE lang = $1 ORDER BY sort_order', [lang]);
}

export async function getHelpCategories(lang: string): Promise<string[]> {
  const db = await getDb();
  const rows = await db.select<{ category: string }>(
    'SELECT category FROM help_articles WHERE lang = $1 GROUP BY category ORDER BY MIN(sort_order)',
    [lang],
  );
  return rows.map((r) => r.category);
}

export async function getHelpFaqs(lang: string): Promise<HelpFaq[]> {
  const db = await getDb();
  return db.select<HelpFaq>('SELECT * FROM help_faq WHERE lang = $1 ORDER BY sort_order', [lang]);
}

// The query is a bound parameter; LIKE's own "%" and "_" still act as wildcards.
export async function searchHelpArticles(lang: string, query: string): Promise<HelpArticle[]> {
  const db = await getDb();
  const pattern = `%${query.trim()}%`;
  return db.select<HelpArticle>(
    'SELECT * FROM help_articles WHERE lang = $1 AND (title LIKE $2 OR body LIKE $2) ORDER BY sort_order',
    [lang, pattern],
  );
}

export async function searchHelpFaqs(lang: string, query: string): Promise<HelpFaq[]> {
  const db = await getDb();
  const pattern = `%${query.trim()}%`;
  return db.select<HelpFaq>(
    'SELECT * FROM help_faq WHERE lang = $1 AND (question LIKE $2 OR answer LIKE $2) ORDER BY sort_order',
    [lang, pattern],
  );
}
