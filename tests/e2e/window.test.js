// The main window as the window manager sees it, and the way out.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { launchDirectly, run, waitFor, windowOf, xprop } from './lib/app.js';

describe('the main window', () => {
  let app;
  let window;
  before(async () => {
    app = launchDirectly();
    window = await Promise.race([
      windowOf(app.child.pid),
      app.exited.then(({ code, signal, stderr }) => {
        throw new Error(`host exited early (code ${code}, signal ${signal}): ${stderr}`);
      }),
    ]);
  });
  after(() => {
    if (app.child.exitCode === null && app.child.signalCode === null) app.child.kill();
  });

  test('is maximized', async () => {
    const state = await waitFor('a maximized state', async () => {
      const text = await xprop(window, '_NET_WM_STATE');
      return /_NET_WM_STATE_MAXIMIZED_VERT/.test(text) && /_NET_WM_STATE_MAXIMIZED_HORZ/.test(text) && text;
    });
    assert.match(state, /_NET_WM_STATE_MAXIMIZED_HORZ/);
  });

  test('asks for no decorations', async () => {
    // flags, functions, decorations, ...: the decorations hint is set and empty.
    const text = await xprop(window, '_MOTIF_WM_HINTS');
    const fields = text.split('=')[1]?.split(',').map((v) => Number(v.trim()));
    assert.ok(fields, text);
    assert.ok(fields[0] & 2, `decorations flag not set: ${text}`);
    assert.equal(fields[2], 0, text);
  });

  test('has a minimum size of 900 by 600', async () => {
    const text = await xprop(window, 'WM_NORMAL_HINTS');
    assert.match(text, /program specified minimum size: 900 by 600/);
  });

  test('closing it ends the host with exit code 0', async () => {
    // A user's close: openbox turns Alt+F4 into WM_DELETE_WINDOW.
    await run('xdotool', ['windowactivate', '--sync', window, 'key', '--clearmodifiers', 'alt+F4']);
    const timeout = new Promise((resolve) => setTimeout(resolve, 15000, 'timeout').unref());
    const result = await Promise.race([app.exited, timeout]);
    assert.notEqual(result, 'timeout', 'host still running 15 s after its window was closed');
    assert.deepEqual({ code: result.code, signal: result.signal }, { code: 0, signal: null }, result.stderr);
  });
});
