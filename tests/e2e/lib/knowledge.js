// The knowledge page as a user drives it: files picked in the native open
// dialog, and what the page says and stores.
import { run, waitFor } from './app.js';
import { clickButton } from './ui.js';

export async function toKnowledge(session) {
  await session.execute(`history.pushState(null, '', '/knowledge'); dispatchEvent(new PopStateEvent('popstate'));`);
  await waitFor('the knowledge page', () =>
    session.execute(`return [...document.querySelectorAll('h1')].some((h) => h.textContent === 'Knowledge Base');`),
  );
}

export const messageLine = (session) =>
  session.execute(`const el = document.querySelector('main [role=status]'); return el ? el.textContent : '';`);

export const storedDocs = (session) =>
  session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__TVK_BRIDGE__.getDb()
       .then((db) => db.select('SELECT filename, content, pinned FROM knowledge_docs ORDER BY created_at'))
       .then(done, (e) => done(String(e)));`,
  );

const openDialog = () => run('xdotool', ['search', '--onlyvisible', '--name', '^Open$']).then(({ stdout }) => stdout.trim().split('\n')[0], () => null);

/** Clicks Upload and picks every file of `folder` in the native dialog. */
export async function uploadFolder(session, folder) {
  await clickButton(session, 'Upload Document');
  const dialog = await waitFor('the open dialog', openDialog);
  await run('xdotool', ['windowactivate', '--sync', dialog]);
  // Into the folder by its path (with a single file there, the entry
  // completes to that file and Return opens it), then every file shown.
  await run('xdotool', ['key', 'ctrl+l']);
  await run('xdotool', ['type', '--delay', '5', `${folder}/`]);
  await new Promise((r) => setTimeout(r, 500));
  await run('xdotool', ['key', 'Return']);
  await new Promise((r) => setTimeout(r, 700));
  if (await openDialog()) {
    await run('xdotool', ['key', 'ctrl+a']);
    await new Promise((r) => setTimeout(r, 300));
    await run('xdotool', ['key', 'Return']);
  }
  await waitFor('the dialog to close', async () => (await openDialog()) === null);
}
