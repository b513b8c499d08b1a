// A fake host with a real SQLite database, the credential store and a
// scriptable HTTP bridge, for tests of the data layer.
import { installFakeHost, type FakeHost } from './fakeHost';
import type { ApiRequest, ApiResponse } from '../bridge/host';
import { EXPIRES_AT_ITEM } from '../data/auth/tokens';
import { installCredentialHost, type CredentialHost } from './credentialHost';
import { installSqliteHost, type SqliteHost } from './sqliteHost';
import { resetModuleStates } from '../shared/state/moduleState';

export interface DataHost {
  host: FakeHost;
  sqlite: SqliteHost;
  creds: CredentialHost;
  /** Requests sent through http_request, in order. */
  requests: ApiRequest[];
  /** Answers the next requests; a thrown string is the bridge's error text. */
  respond: (req: ApiRequest) => ApiResponse | Promise<ApiResponse>;
}

export function installDataHost(credentials: Record<string, string> = {}): DataHost {
  resetModuleStates('database');
  localStorage.clear();
  // A signed-in test user's access token is good for another hour.
  if (credentials.AUTH_TOKEN) localStorage.setItem(EXPIRES_AT_ITEM, String(Date.now() + 3_600_000));
  const host = installFakeHost();
  const data: DataHost = {
    host,
    sqlite: installSqliteHost(host),
    creds: installCredentialHost(host, credentials),
    requests: [],
    respond: () => ({ status: 200, body: '{}', headers: {} }),
  };
  host.handle('http_request', ({ req }) => {
    data.requests.push(req);
    return data.respond(req);
  });
  return data;
}

export const answer = (status: number, body = '{}'): ApiResponse => ({ status, body, headers: {} });
