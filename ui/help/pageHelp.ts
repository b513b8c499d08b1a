// Which page article explains the current address, and how a section body
// is split into paragraphs and bullet lists.
import { PAGE_HELP_ARTICLES, type PageHelpRecord } from './pageHelpArticles';

const segments = (path: string) => path.split('/').filter((s) => s !== '');

/** A pattern segment starting with ":" matches any segment; others must be equal, case counted. */
export function matchRoutePattern(pattern: string, path: string): boolean {
  const want = segments(pattern);
  const have = segments(path);
  return want.length === have.length && want.every((s, i) => s.startsWith(':') || s === have[i]);
}

/** The matching record with the most literal segments; on a tie the earlier one. */
export function findPageHelp(path: string): PageHelpRecord | undefined {
  let best: PageHelpRecord | undefined;
  let bestScore = -1;
  for (const record of PAGE_HELP_ARTICLES) {
    if (!matchRoutePattern(record.route, path)) continue;
    const score = segments(record.route).filter((s) => !s.startsWith(':')).length;
    if (score > bestScore) {
      best = record;
      bestScore = score;
    }
  }
  return best;
}

export type HelpBlock = { kind: 'paragraph'; text: string } | { kind: 'list'; items: string[] };

/** Lines starting with "• " (after blanks) are bullets; every other line joins the paragraph. */
export function renderHelpBody(text: string): HelpBlock[] {
  const blocks: HelpBlock[] = [];
  for (const line of text.split('\n')) {
    const trimmed = line.trimStart();
    const last = blocks.at(-1);
    if (trimmed.startsWith('• ')) {
      const item = trimmed.slice(2);
      if (last?.kind === 'list') last.items.push(item);
      else blocks.push({ kind: 'list', items: [item] });
    } else if (last?.kind === 'paragraph') {
      last.text += `\n${line}`;
    } else {
      blocks.push({ kind: 'paragraph', text: line });
    }
  }
  return blocks;
}
