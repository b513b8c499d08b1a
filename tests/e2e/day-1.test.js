// A user's day, the morning: sign in through the browser, get started,
// chat (a streamed answer with math and code, a stop, a retry after a lost
// connection, a rename, an export), a quick question through Alt+L opened
// in the main window, the look switched from the title bar, sign out and
// start again. Every page on the way is checked in both languages.
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { endApp, forgetEverything, startApp, waitFor, run } from './lib/app.js';
import {
  isLoading,
  lastBubbleText,
  openConversationMenu,
  pickModel,
  PRODUCT_KEY,
  queuePlans,
  shownMessages,
  typeAndSend,
  waitIdle,
} from './lib/chat.js';
import { checkBothLanguages, checkPage, setLook, takeErrors, windowSize } from './lib/day.js';
import { pressUntilShown, quickChatHandle, quickChatWindows, waitMapped } from './lib/quickchat.js';
import { standin } from './lib/standin.js';
import { buttonNamed, click, clickButton, dialogGone, saveDialog, waitForPath } from './lib/ui.js';

const ENTER = '\uE007';
const CLEAR = '\uE003'.repeat(60);
const folder = join(process.env.TVK_E2E_SCRATCH, 'day-1');
const QUICK_ANSWER = 'Oslo has about 717,000 people.';

const ANSWER = [
  '## Area of a circle\n',
  'The area is \\(A = \\pi r^2\\), so for r = 2:\n',
  '$$A = \\pi \\cdot 2^2 \\approx 12.566$$\n',
  '```python\nimport math\nprint(math.pi * 2 ** 2)\n```\n',
  'That is all.',
];

const activeTitle = (session) =>
  session.execute(`return document.querySelector('[aria-current="true"] [data-testid="conversation-title"]')?.textContent ?? null`);

async function signInFromOnboarding(session) {
  await waitForPath(session, '/onboarding');
  await clickButton(session, 'Sign in with Quorlan');
  await waitFor('the page after the browser sign-in', async () => ['/welcome', '/chat'].includes(await session.execute('return location.pathname')), {
    timeoutMs: 60000,
  });
}

describe("a user's morning", () => {
  let session;
  let mainHandle;
  let convId;
  before(async () => {
    mkdirSync(folder, { recursive: true });
    await standin.reset();
    await standin.resetSignin();
    await standin.configureSignin({ vantoKey: PRODUCT_KEY });
    await standin.configure('gateway', { content: QUICK_ANSWER });
    session = await startApp();
    await session.setTimeouts({ script: 60000 });
    [mainHandle] = await session.windowHandles();
  });
  after(async () => {
    if (!session) return;
    await session.switchToWindow(mainHandle).catch(() => {});
    await setLook(session, { language: 'en', theme: 'dark' }).catch(() => {});
    await forgetEverything(session).catch(() => {});
    await endApp(session);
  });

  test('signs in through the browser and gets started', async () => {
    await waitForPath(session, '/onboarding');
    await checkBothLanguages(session, 'onboarding-full');
    await windowSize(session, 'small');
    await checkBothLanguages(session, 'onboarding-small');
    await signInFromOnboarding(session);
    await waitForPath(session, '/welcome');
    await checkBothLanguages(session, 'welcome-small');
    await windowSize(session, 'full');
    await checkBothLanguages(session, 'welcome-full');
    await clickButton(session, 'Continue');
    await waitForPath(session, '/chat');
    await waitFor('the models', () => session.execute(`const s = document.querySelector('[data-testid="model-selector"]'); return s && !s.disabled`));
    await pickModel(session, 'Vanto Auto');
    await checkBothLanguages(session, 'chat-empty');
  });

  test('a streamed answer shows typeset math and a code block, in both window sizes', async () => {
    await queuePlans({ pieces: ANSWER.map((text) => ({ text, delayMs: 150 })) });
    await typeAndSend(session, 'What is the area of a circle with radius 2?');
    await waitIdle(session);
    assert.equal((await shownMessages(session)).at(-1).content, ANSWER.join(''));
    const shown = await session.execute(
      `const bubble = [...document.querySelectorAll('[data-role=assistant]')].pop();
       return { math: bubble.querySelectorAll('.katex').length, code: bubble.querySelector('pre code')?.textContent ?? '' };`,
    );
    assert.ok(shown.math >= 2, JSON.stringify(shown));
    assert.match(shown.code, /print\(math\.pi \* 2 \*\* 2\)/);
    convId = await session.execute('return window.__TVK_BRIDGE__.chatStore.getState().activeConversationId');
    for (const size of ['small', 'full']) {
      await windowSize(session, size);
      await checkBothLanguages(session, `chat-answer-${size}`);
    }
  });

  test('stop ends a long answer; after a lost connection the question sent again is answered', async () => {
    const pieces = [{ text: 'Counting: ' }, ...Array.from({ length: 80 }, (_, i) => ({ text: `${i} `, delayMs: 250 }))];
    await queuePlans({ pieces });
    await typeAndSend(session, 'Count slowly to eighty');
    await waitFor('the first piece', async () => (await lastBubbleText(session)).includes('Counting'));
    await session.click(await session.findElement('button.bg-vanto-danger'));
    await waitIdle(session, 5000);
    const stopped = (await shownMessages(session)).at(-1).content;
    assert.ok(stopped.startsWith('Counting:') && !stopped.includes(' 79 '), stopped);

    await queuePlans({ pieces: [{ text: 'Half an ans' }], drop: true, noDoneMarker: true });
    await typeAndSend(session, 'Which planet is largest?');
    await waitIdle(session);
    assert.match((await shownMessages(session)).at(-1).content, /Connection to the Vanto service was lost/);
    await checkPage(session, 'chat-lost-connection-en');
    await typeAndSend(session, 'Which planet is largest?');
    await waitIdle(session);
    assert.equal((await shownMessages(session)).at(-1).content, 'Stand-in answer to: Which planet is largest?');
    assert.equal(await isLoading(session), false);
  });

  test('the conversation is renamed and exported through the save dialog', async () => {
    await openConversationMenu(session, 'Rename');
    const input = await session.findElement('[data-testid="rename-input"]');
    await session.sendKeys(input, CLEAR + 'Circles and planets' + ENTER);
    await waitFor('the new title', async () => (await activeTitle(session)) === 'Circles and planets');

    await openConversationMenu(session, 'Export');
    const dialog = await saveDialog();
    // The name field holds the offered name; the folder goes in front of it.
    await run('xdotool', ['windowactivate', '--sync', dialog, 'key', 'Home']);
    await run('xdotool', ['type', '--delay', '10', `${folder}/`]);
    await run('xdotool', ['key', 'Return']);
    await dialogGone();
    const file = await waitFor('the exported file', () => readdirSync(folder).find((f) => f.endsWith('.json')));
    const written = JSON.parse(readFileSync(join(folder, file), 'utf8'));
    assert.equal(written.conversation.title, 'Circles and planets');
    assert.equal(written.messages[0].content, 'What is the area of a circle with radius 2?');
    assert.equal(written.messages.at(-1).content, 'Stand-in answer to: Which planet is largest?');
  });

  test('Alt+L asks a quick question, and the answer opens in the main window', async () => {
    const id = await pressUntilShown();
    await quickChatHandle(session, mainHandle);
    await takeErrors(session);
    await waitFor('the focused quick-chat input', () =>
      session.execute(`return document.hasFocus() && document.activeElement?.matches('input[type="text"]:enabled')`),
    );
    await run('xdotool', ['type', '--delay', '20', 'How many people live in Oslo?']);
    await run('xdotool', ['key', 'Return']);
    await waitFor('the quick answer', () => session.execute(`return document.querySelector('[role="log"]')?.innerText === arguments[0]`, [QUICK_ANSWER]));
    await checkBothLanguages(session, 'quickchat');
    const quickId = await session.execute('return window.__TVK_BRIDGE__.chatStore.getState().activeConversationId');
    // A script click: the button hides its own window (see quickchat.test.js).
    await session.execute(`document.querySelector('button[aria-label="Open in main window"]').click()`);
    await waitMapped(id, false);
    await session.switchToWindow(mainHandle);
    await waitFor('main showing the quick conversation', () =>
      session.execute(
        `const s = window.__TVK_BRIDGE__.chatStore.getState();
         return location.pathname === '/chat' && (arguments[0] ? s.activeConversationId === arguments[0] : true) && s.messages.at(-1)?.content === arguments[1];`,
        [quickId, QUICK_ANSWER],
      ),
    );
    assert.equal((await quickChatWindows()).length >= 1, true);
    await checkPage(session, 'chat-from-quickchat-en');
  });

  test('language, theme and currency switched from the title bar', async () => {
    await clickButton(session, 'Norwegian');
    await waitFor('the page in Norwegian', () => session.execute(`return !!document.querySelector('button[aria-label="Engelsk"]')`));
    await clickButton(session, 'Bytt til lys modus');
    await waitFor('the light theme', () => session.execute(`return !document.documentElement.classList.contains('dark')`));
    await session.click(await session.findElementByXPath('//select[@aria-label="Visningsvaluta"]/option[@value="eur"]'));
    await waitFor('euros stored', () => session.execute(`return window.__TVK_BRIDGE__.settingsStore.getState().currency === 'eur'`));
    await checkPage(session, 'chat-nb-light-eur');
    await windowSize(session, 'small');
    await checkPage(session, 'chat-nb-light-eur-small');
    await windowSize(session, 'full');
    await clickButton(session, 'Engelsk');
    await clickButton(session, 'Switch to dark mode');
    await waitFor('the dark theme', () => session.execute(`return document.documentElement.classList.contains('dark')`));
  });

  test('signs out, starts again signed out, signs in and finds the day’s conversations', async () => {
    await clickButton(session, 'Log out');
    await click(session, buttonNamed('Log out', '//*[@role="dialog"]'));
    await waitForPath(session, '/onboarding');
    await checkBothLanguages(session, 'signed-out');

    await endApp(session);
    session = await startApp();
    await session.setTimeouts({ script: 60000 });
    [mainHandle] = await session.windowHandles();
    await signInFromOnboarding(session);
    if ((await session.execute('return location.pathname')) === '/welcome') await clickButton(session, 'Continue');
    await waitForPath(session, '/chat');
    await waitFor('the renamed conversation in the sidebar', () =>
      session.execute(
        `return (document.querySelector('nav[aria-label="Conversations"]')?.innerText ?? '').includes('Circles and planets')`,
      ),
    );
    const ids = await session.execute('return window.__TVK_BRIDGE__.chatStore.getState().conversations.map((c) => c.id)');
    assert.ok(ids.includes(convId), JSON.stringify(ids));
    await checkPage(session, 'chat-next-start-en');
  });
});
