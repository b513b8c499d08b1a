import { afterEach, describe, expect, it, vi } from 'vitest';

const sendHttpRequest = vi.fn();
vi.mock('./host', () => ({ sendHttpRequest: (req: unknown) => sendHttpRequest(req) }));

const { httpRequest } = await import('./httpRequest');

afterEach(() => {
  vi.unstubAllGlobals();
  sendHttpRequest.mockReset();
});

describe('httpRequest', () => {
  it.each([
    ['Request failed: could not connect (url: https://a.example/, method: GET)', true],
    ['Response too large (2147483648 bytes, limit 67108864)', false],
  ])('after the bridge fails with %j, falls back to fetch: %s', async (error, fallsBack) => {
    sendHttpRequest.mockRejectedValue(error);
    const fetch = vi.fn().mockResolvedValue(new Response('from fetch', { status: 200 }));
    vi.stubGlobal('fetch', fetch);
    const answer = httpRequest('https://a.example/');
    if (fallsBack) {
      await expect(answer).resolves.toMatchObject({ status: 200, body: 'from fetch' });
    } else {
      await expect(answer).rejects.toBe(error);
    }
    expect(fetch).toHaveBeenCalledTimes(fallsBack ? 1 : 0);
  });
});
