// Pushes of account settings. The account-settings sync work fills these in;
// until then nothing is pushed.

export async function pushApiSettings(_body: { apiMode?: string; useProxy?: boolean }): Promise<void> {}
