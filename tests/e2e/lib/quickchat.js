// The quick-chat window as a user meets it: Alt+L, its X window, and the
// copy of the page inside it under automation.
import { run, waitFor } from './app.js';

export async function quickChatWindows() {
  try {
    const { stdout } = await run('xdotool', ['search', '--name', '^QuickChat$']);
    return stdout.trim().split('\n').filter(Boolean).map(Number);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

export async function windowInfo(id) {
  try {
    const { stdout } = await run('xwininfo', ['-id', String(id)]);
    const n = (label) => Number(stdout.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
    return {
      mapped: /Map State: IsViewable/.test(stdout),
      x: n('Absolute upper-left X'),
      y: n('Absolute upper-left Y'),
      width: n('Width'),
      height: n('Height'),
    };
  } catch {
    return null; // destroyed
  }
}

export const waitMapped = (id, mapped) =>
  waitFor(`the quick-chat window ${mapped ? 'shown' : 'hidden'}`, async () => (await windowInfo(id))?.mapped === mapped);

/** Shows or makes the window with Alt+L and answers its X id. */
export async function pressUntilShown() {
  await run('xdotool', ['key', 'alt+l']);
  return waitFor('a shown quick-chat window', async () => {
    for (const id of await quickChatWindows()) if ((await windowInfo(id))?.mapped) return id;
    return null;
  });
}

/** The WebDriver handle of the page at /quickchat. */
export async function quickChatHandle(session, mainHandle) {
  return waitFor('the quick-chat page under automation', async () => {
    for (const handle of await session.windowHandles()) {
      if (handle === mainHandle) continue;
      await session.switchToWindow(handle);
      if ((await session.execute('return location.pathname')) === '/quickchat') return handle;
    }
    await session.switchToWindow(mainHandle);
    return null;
  });
}

