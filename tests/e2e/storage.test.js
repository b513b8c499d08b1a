// Website data lives in the user's data folder and outlives the process.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { test } from 'node:test';

import { endApp, startApp } from './lib/app.js';

test('a localStorage value survives a restart of the app', async () => {
  const key = 'tvk-e2e-restart';
  const value = randomUUID();

  const first = await startApp();
  try {
    await first.execute('localStorage.setItem(arguments[0], arguments[1])', [key, value]);
    assert.equal(await first.execute('return localStorage.getItem(arguments[0])', [key]), value);
  } finally {
    await endApp(first);
  }

  const second = await startApp();
  try {
    assert.equal(await second.execute('return localStorage.getItem(arguments[0])', [key]), value);
  } finally {
    await endApp(second);
  }
});
