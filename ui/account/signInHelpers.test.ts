import { afterEach, describe, expect, it, vi } from 'vitest';
import { handoffCodeOf } from './deepLink';
import { signInErrorKey } from './signInErrors';
import { appendSigninTrace, loadSigninTrace, SIGNIN_TRACE_ITEM } from './signinTrace';

describe('signInErrorKey', () => {
  it.each([
    ['OIDC callback timed out', 'onboarding.errorTimeout'],
    ['Token endpoint timed out after 30s', 'onboarding.errorTimeout'],
    ['OIDC state mismatch — possible CSRF, aborting', 'onboarding.errorState'],
    ['Request failed: Could not resolve host', 'onboarding.errorNetwork'],
    ['TypeError: Failed to FETCH', 'onboarding.errorNetwork'],
    ['Network is unreachable', 'onboarding.errorNetwork'],
    // The first matching word decides.
    ['state mismatch after the request timed out', 'onboarding.errorTimeout'],
    ['OIDC nonce mismatch — possible id_token replay, aborting', 'onboarding.error'],
    ['OIDC issuer mismatch (got "evil.example", expected "quorlan.example"), aborting', 'onboarding.error'],
    ['OIDC login cancelled', 'onboarding.error'],
  ])('%s → %s', (text, key) => {
    expect(signInErrorKey(text)).toBe(key);
  });
});

describe('sign-in trace', () => {
  afterEach(() => {
    localStorage.clear();
    vi.restoreAllMocks();
  });

  it('keeps the last forty lines, stamped with the UTC time of day', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    let lines: string[] = [];
    for (let i = 1; i <= 41; i++) lines = appendSigninTrace(lines, `line ${i}`);
    expect(lines).toHaveLength(40);
    expect(lines[0]).toMatch(/^\[\d{2}:\d{2}:\d{2}\.\d{3}\] line 2$/);
    expect(lines[39]).toMatch(/\] line 41$/);
    expect(loadSigninTrace()).toEqual(lines);
    expect(console.warn).toHaveBeenCalledWith('[signin-trace]', lines[39]);
  });

  it.each([['not json'], ['{"a":1}'], ['null']])('reads %s as an empty trace', (stored) => {
    localStorage.setItem(SIGNIN_TRACE_ITEM, stored);
    expect(loadSigninTrace()).toEqual([]);
  });
});

describe('handoffCodeOf', () => {
  it.each([
    ['quorlan-tvk://signin?code=abc', 'abc'],
    ['quorlan-tvk://anything/else?x=1&code=a%7Cb', 'a|b'],
    ['quorlan-tvk://signin', null],
    ['quorlan-tvk://signin?code=', null],
    ['https://quorlan.example/?code=abc', null],
    ['QUORLAN-TVK://signin?code=abc', null],
    [42, null],
    [null, null],
  ])('%s gives %s', (candidate, code) => {
    expect(handoffCodeOf(candidate)).toBe(code);
  });
});
