// The help centre's built-in content and its seeding on first use.
import type { Database } from '../db/database';
import { valueRows } from '../db/placeholders';
import { ARTICLE_SHAPES, ARTICLES_EN, ARTICLES_NB, FAQ_EN, FAQ_NB, FAQ_SORT_ORDERS } from './helpContent';

export type HelpLang = 'en' | 'nb';

export interface HelpArticle {
  id: string;
  category: string;
  lang: string;
  sort_order: number;
  title: string;
  body: string;
  icon: string;
}

export interface HelpFaq {
  id: string;
  lang: string;
  sort_order: number;
  question: string;
  answer: string;
}

const TEXTS = { en: { articles: ARTICLES_EN, faq: FAQ_EN }, nb: { articles: ARTICLES_NB, faq: FAQ_NB } } as const;
const LANGS: HelpLang[] = ['en', 'nb'];

export const HELP_ARTICLES_SEED: HelpArticle[] = LANGS.flatMap((lang) =>
  ARTICLE_SHAPES.map((shape, i) => {
    const [title, body] = TEXTS[lang].articles[i] ?? ['', ''];
    return { id: `help-${lang}-${shape.category}-${shape.sortOrder}`, category: shape.category, lang, sort_order: shape.sortOrder, title, body, icon: shape.icon };
  }),
);

export const HELP_FAQ_SEED: HelpFaq[] = LANGS.flatMap((lang) =>
  FAQ_SORT_ORDERS.map((sortOrder, i) => {
    const [question, answer] = TEXTS[lang].faq[i] ?? ['', ''];
    return { id: `faq-${lang}-${sortOrder}`, lang, sort_order: sortOrder, question, answer };
  }),
);

/** Writes the built-in content unless both languages already have articles; existing rows keep theirs. */
export async function seedHelpContent(db: Database): Promise<void> {
  const counts = await db.select<{ lang: string; n: number }>('SELECT lang, COUNT(*) AS n FROM help_articles GROUP BY lang');
  const has = (lang: string) => counts.some((c) => c.lang === lang && c.n > 0);
  if (has('en') && has('nb')) return;
  // One statement per table: this runs before the first page shows, and each call is a round trip.
  await db.execute(
    `INSERT OR IGNORE INTO help_articles (id, category, lang, sort_order, title, body, icon) VALUES ${valueRows(HELP_ARTICLES_SEED.length, 7)}`,
    HELP_ARTICLES_SEED.flatMap((a) => [a.id, a.category, a.lang, a.sort_order, a.title, a.body, a.icon]),
  );
  await db.execute(
    `INSERT OR IGNORE INTO help_faq (id, lang, sort_order, question, answer) VALUES ${valueRows(HELP_FAQ_SEED.length, 5)}`,
    HELP_FAQ_SEED.flatMap((f) => [f.id, f.lang, f.sort_order, f.question, f.answer]),
  );
}
