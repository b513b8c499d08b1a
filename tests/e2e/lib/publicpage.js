// A web page at a public-range test address inside this run's own network
// namespace, over TLS from a test CA that only the host started here trusts
// (its own mount namespace puts a bundle with that CA where libcurl looks).
// The host's public-address guard stays as it is.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { join } from 'node:path';

import { binary, launchedHosts, run, waitFor } from './app.js';
import { Session } from './webdriver.js';

const PUBLIC_ADDRESS = '203.0.113.7';
const SYSTEM_BUNDLE = '/etc/ssl/certs/ca-certificates.crt';

// A namespace of our own has loopback as its only link; adding an address
// anywhere else would change the machine's network.
export const privateNetwork = () => {
  try {
    const links = execFileSync('ip', ['-o', 'link', 'show'], { encoding: 'utf8' }).trim().split('\n');
    return links.length === 1 && /^\d+: lo:/.test(links[0]);
  } catch {
    return false;
  }
};

/**
 * Serves `html` for every path at `origin` and starts a WebKitWebDriver whose
 * hosts trust it. `startApp()` opens the app through that driver; `stop()`
 * ends the driver, the server and the address (end the session first).
 */
export async function servePublicPage(dir, html) {
  const openssl = (...args) => run('openssl', args);
  mkdirSync(dir, { recursive: true });
  await run('ip', ['addr', 'add', `${PUBLIC_ADDRESS}/32`, 'dev', 'lo']);
  await openssl('req', '-x509', '-new', '-nodes', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1',
    '-keyout', join(dir, 'ca.key'), '-out', join(dir, 'ca.pem'), '-days', '2', '-subj', '/CN=knowledge test CA',
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign');
  writeFileSync(join(dir, 'ext'), `basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=IP:${PUBLIC_ADDRESS},IP:127.0.0.1\n`);
  await openssl('req', '-new', '-nodes', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1',
    '-keyout', join(dir, 'key.pem'), '-out', join(dir, 'csr.pem'), '-subj', '/CN=public page');
  await openssl('x509', '-req', '-in', join(dir, 'csr.pem'), '-CA', join(dir, 'ca.pem'), '-CAkey', join(dir, 'ca.key'),
    '-CAcreateserial', '-days', '2', '-extfile', join(dir, 'ext'), '-out', join(dir, 'cert.pem'));
  writeFileSync(join(dir, 'bundle.pem'), readFileSync(SYSTEM_BUNDLE, 'utf8') + readFileSync(join(dir, 'ca.pem'), 'utf8'));

  const server = createServer({ key: readFileSync(join(dir, 'key.pem')), cert: readFileSync(join(dir, 'cert.pem')) }, (req, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(html);
  });
  await new Promise((resolve) => server.listen(8443, '0.0.0.0', resolve));

  // A driver of our own, in a mount namespace where the bundle holds the test CA.
  const port = 20000 + Math.floor(Math.random() * 20000);
  const driver = spawn('unshare', ['-m', 'sh', '-c', `mount --bind "$0" ${SYSTEM_BUNDLE} && exec WebKitWebDriver --host=127.0.0.1 --port=$1`,
    join(dir, 'bundle.pem'), String(port)], { stdio: 'ignore', detached: true });
  const base = `http://127.0.0.1:${port}`;
  await waitFor('the second driver', async () => (await fetch(`${base}/status`).catch(() => null))?.ok);

  // The hosts this driver started.
  const hosts = () => {
    try {
      const tasks = readdirSync(`/proc/${driver.pid}/task`);
      return tasks.map((t) => readFileSync(`/proc/${driver.pid}/task/${t}/children`, 'utf8').trim()).join('');
    } catch {
      return '';
    }
  };

  return {
    origin: `https://${PUBLIC_ADDRESS}:8443`,
    async startApp() {
      await waitFor('the previous host to exit', () => launchedHosts().length === 0 && hosts() === '');
      const session = await Session.create(base, { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } });
      await session.setTimeouts({ script: 60000 });
      await waitFor('the page and its bridge', () =>
        session.execute("return document.readyState === 'complete' && typeof window.__TVK_BRIDGE__ === 'object' && !!document.querySelector('h1')"),
      );
      return session;
    },
    async stop() {
      await waitFor('the host of this driver to exit', () => hosts() === '', { timeoutMs: 10000 }).catch(() => {});
      try {
        process.kill(-driver.pid, 'SIGTERM');
      } catch {}
      server.close();
      await run('ip', ['addr', 'del', `${PUBLIC_ADDRESS}/32`, 'dev', 'lo']).catch(() => {});
    },
  };
}
