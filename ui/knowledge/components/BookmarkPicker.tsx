// The bookmarks picker under the address field: a pick only fills the address.
import { useEffect, useRef, useState } from 'react';
import { readBrowserBookmarks, type Bookmark } from '../../bridge/knowledgeCommands';
import { useI18n } from '../../shared/i18n/i18n';

/** The list read once in the page's life; a failed read keeps nothing, so the next opening asks again. */
export interface BookmarkCache {
  list: Bookmark[] | null;
}

export function BookmarkPicker({
  cache,
  onPick,
  onClose,
}: {
  cache: BookmarkCache;
  onPick: (url: string) => void;
  onClose: () => void;
}) {
  const { t } = useI18n();
  const [bookmarks, setBookmarks] = useState<Bookmark[] | null>(cache.list);
  const [error, setError] = useState('');
  const [search, setSearch] = useState('');
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (cache.list) return;
    let gone = false;
    readBrowserBookmarks().then(
      (list) => {
        cache.list = list;
        if (!gone) setBookmarks(list);
      },
      (e: unknown) => {
        if (!gone) setError(typeof e === 'string' ? e : e instanceof Error ? e.message : String(e));
      },
    );
    return () => {
      gone = true;
    };
  }, [cache]);

  useEffect(() => {
    const outside = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) onClose();
    };
    document.addEventListener('mousedown', outside);
    return () => document.removeEventListener('mousedown', outside);
  }, [onClose]);

  const needle = search.toLowerCase();
  const shown = (bookmarks ?? []).filter(
    (b) => b.title.toLowerCase().includes(needle) || b.url.toLowerCase().includes(needle) || b.folder.toLowerCase().includes(needle),
  );

  let body;
  if (error) body = <p className="p-3 text-sm text-vanto-danger">{error}</p>;
  else if (!bookmarks) body = <p className="p-3 text-sm text-vanto-light-muted dark:text-vanto-dark-muted">{t('common.loading')}</p>;
  else if (bookmarks.length === 0) body = <p className="p-3 text-sm text-vanto-light-muted dark:text-vanto-dark-muted">{t('knowledge.bookmarksEmpty')}</p>;
  else if (shown.length === 0) body = <p className="p-3 text-sm text-vanto-light-muted dark:text-vanto-dark-muted">{t('knowledge.bookmarksNoMatch')}</p>;
  else
    body = (
      <ul className="max-h-72 overflow-y-auto py-1">
        {shown.map((b, i) => (
          <li key={`${b.browser}|${b.url}|${i}`}>
            <button
              type="button"
              onClick={() => onPick(b.url)}
              className="block w-full px-3 py-2 text-left hover:bg-vanto-light-surface dark:hover:bg-vanto-dark-bg"
            >
              <span className="block truncate text-sm font-medium">{b.title}</span>
              <span className="block truncate text-xs text-vanto-accent2 dark:text-vanto-accent">{b.url}</span>
              <span className="block truncate text-xs text-vanto-light-muted dark:text-vanto-dark-muted">
                {b.browser} · {b.folder}
              </span>
            </button>
          </li>
        ))}
      </ul>
    );

  return (
    <div
      ref={box}
      role="dialog"
      aria-label={t('knowledge.fromBookmarks')}
      className="absolute left-0 right-0 top-full z-20 mt-1 rounded-lg border border-vanto-light-border bg-vanto-light-bg shadow-lg dark:border-vanto-dark-border dark:bg-vanto-dark-surface"
    >
      <div className="border-b border-vanto-light-border p-2 dark:border-vanto-dark-border">
        <input
          autoFocus
          type="search"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          placeholder={t('knowledge.bookmarksSearchPlaceholder')}
          className="w-full rounded-md border border-vanto-light-border bg-vanto-light-bg px-2 py-1 text-sm outline-none focus:border-vanto-accent dark:border-vanto-dark-border dark:bg-vanto-dark-bg"
        />
      </div>
      {body}
    </div>
  );
}
