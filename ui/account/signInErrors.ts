// What the sign-in page tells the user about a failure: it looks only at
// a few words of the error text, in this order.
const ERROR_TEXTS: [RegExp, string][] = [
  [/timed out/i, 'onboarding.errorTimeout'],
  [/state mismatch/i, 'onboarding.errorState'],
  [/network|fetch|request failed/i, 'onboarding.errorNetwork'],
];

/** The message of an error, or the text itself when a command rejected with a bare text. */
export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : String(error);
}

/** The dictionary key of the message shown for a failed sign-in. */
export function signInErrorKey(message: string): string {
  return ERROR_TEXTS.find(([pattern]) => pattern.test(message))?.[1] ?? 'onboarding.error';
}
