// The stand-in's control API: script answers, read what it received.
const control = process.env.TVK_STANDIN_CONTROL;

async function call(method, path, body) {
  const res = await fetch(control + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) throw new Error(`stand-in ${method} ${path}: ${res.status} ${await res.text()}`);
  return res.json();
}

export const standin = {
  reset: () => call('POST', '/reset'),
  script: (scripts) => call('POST', '/scripts', scripts),
  requests: () => call('GET', '/requests'),
  // Settings of a built-in service: 'catalogue', 'gateway', 'streaming' or 'signin'.
  configure: (service, settings) => call('POST', `/${service}`, settings),
  signin: () => call('GET', '/signin'),
  configureSignin: (settings) => call('POST', '/signin', settings),
  resetSignin: () => call('POST', '/signin/reset'),
  mintHandoffCode: async () => (await call('POST', '/signin/handoff')).code,
  control: call,
};
