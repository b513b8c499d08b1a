// The connectivity probe of the banner: is the account service reachable?
import { sendHttpRequest } from '../../bridge/host';
import { originOf } from '../../data/settings/siteLinks';

export const PROBE_TIMEOUT_MS = 5_000;

export const healthUrl = (authUrl: string) => `${originOf(authUrl)}/api/health`;

async function reachable(url: string): Promise<boolean> {
  try {
    const reply = await sendHttpRequest({ url, method: 'GET', headers: {}, body: null });
    return reply.status >= 200 && reply.status < 500;
  } catch {
    // The bridge itself failed: ask the web view directly.
    try {
      const response = await fetch(url, { method: 'GET' });
      return response.ok || response.status === 401;
    } catch {
      return false;
    }
  }
}

/** True when the service answered in time; a hanging probe counts as offline. */
export async function probeConnectivity(authUrl: string): Promise<boolean> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timedOut = new Promise<boolean>((resolve) => {
    timer = setTimeout(() => resolve(false), PROBE_TIMEOUT_MS);
  });
  try {
    return await Promise.race([reachable(healthUrl(authUrl)), timedOut]);
  } finally {
    clearTimeout(timer);
  }
}
