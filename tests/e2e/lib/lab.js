// The lab page as a user drives it: pick a built-in test, run it against
// an answer scripted on the stand-in's gateway, read the result.
import { waitFor } from './app.js';
import { click, clickButton } from './ui.js';

const COMPLETIONS = '/v1/chat/completions';

/** A scripted gateway answer with `text` and the given response headers. */
export const reply = (text, headers = {}, extra = {}) => ({
  path: COMPLETIONS,
  status: 200,
  headers: [['content-type', 'application/json'], ...Object.entries(headers).map(([k, v]) => [k, String(v)])],
  body: JSON.stringify({ id: 'c', choices: [{ message: { role: 'assistant', content: text } }] }),
  ...extra,
});
export const cleanBilling = {
  'x-vanto-customer-charge-usd': '0.00012',
  'x-vanto-gross-savings-usd': '0.001',
  'x-vanto-customer-savings-usd': '0.0006',
  'x-vanto-quorlan-profit-usd': '0.0004',
  'x-vanto-request-id': 'req-e2e-1',
  'x-vanto-tier': 'fast',
};

export async function chooseTest(session, name) {
  await click(session, '//button[@aria-labelledby="lab-picker-label"]');
  await click(session, `//ul[@role="listbox"]//button[.//span[normalize-space()="${name}"]]`);
  await waitFor(`${name} to be chosen`, () =>
    session.execute(`return !!document.querySelector('button[aria-label="Run Test — ' + arguments[0] + '"]')`, [name]),
  );
}

export const statusText = (session) => session.execute(`const s = document.querySelector('[data-testid="lab-status"]'); return s ? s.textContent : null;`);
export const verdictText = (session) => session.execute(`const s = document.querySelector('[role="status"]'); return s ? s.textContent : null;`);
export const output = (session) => session.execute(`return document.querySelector('[data-testid="lab-output"]').textContent`);

export async function runAndWait(session, name) {
  await clickButton(session, `Run Test — ${name}`);
  return waitFor(`the result of ${name}`, () => statusText(session), { timeoutMs: 60000 });
}

