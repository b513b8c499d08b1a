// A minimal W3C WebDriver client: the few commands these tests need.

export class WebDriverError extends Error {
  constructor(status, error, message) {
    super(`${error || 'HTTP ' + status}: ${message}`);
    this.status = status;
    this.error = error;
  }
}

const trace = process.env.TVK_WD_TRACE === '1';

async function call(base, method, path, body) {
  if (trace) console.error(`[wd ${new Date().toISOString()}] ${method} ${path} ${body === undefined ? '' : JSON.stringify(body).slice(0, 120)}`);
  const res = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
    // A hung host must fail the test, not the whole run's time budget.
    signal: AbortSignal.timeout(60000),
  });
  const text = await res.text();
  let reply;
  try {
    reply = JSON.parse(text);
  } catch {
    throw new WebDriverError(res.status, '', text);
  }
  if (!res.ok) {
    throw new WebDriverError(res.status, reply?.value?.error, reply?.value?.message ?? text);
  }
  return reply.value;
}

export class Session {
  constructor(base, id, capabilities) {
    this.base = base;
    this.id = id;
    this.capabilities = capabilities;
  }

  static async create(base, capabilities) {
    const value = await call(base, 'POST', '/session', { capabilities });
    return new Session(base, value.sessionId, value.capabilities);
  }

  #call(method, path, body) {
    return call(this.base, method, `/session/${this.id}${path}`, body);
  }

  // `script` is a function body; its `return` value (awaited if a promise) comes back.
  execute(script, args = []) {
    return this.#call('POST', '/execute/sync', { script, args });
  }

  // `script` ends by calling `arguments[arguments.length - 1](value)`.
  executeAsync(script, args = []) {
    return this.#call('POST', '/execute/async', { script, args });
  }

  setTimeouts(timeouts) {
    return this.#call('POST', '/timeouts', timeouts);
  }

  url() {
    return this.#call('GET', '/url');
  }

  title() {
    return this.#call('GET', '/title');
  }

  windowHandles() {
    return this.#call('GET', '/window/handles');
  }

  switchToWindow(handle) {
    return this.#call('POST', '/window', { handle });
  }

  closeWindow() {
    return this.#call('DELETE', '/window');
  }

  // The first element matching a CSS selector; its id for the element commands.
  async findElement(css) {
    return this.#find('css selector', css);
  }

  // The first element an XPath expression finds (texts are easiest to match this way).
  async findElementByXPath(xpath) {
    return this.#find('xpath', xpath);
  }

  async #find(using, value) {
    const found = await this.#call('POST', '/element', { using, value });
    return found[ELEMENT_KEY];
  }

  // A click as the user makes it: scrolled into view, then pressed where it shows.
  click(element) {
    return this.#call('POST', `/element/${element}/click`, {});
  }

  // Types `text` into the element as key presses ("\uE007" is Enter).
  sendKeys(element, text) {
    return this.#call('POST', `/element/${element}/value`, { text });
  }

  delete() {
    return call(this.base, 'DELETE', `/session/${this.id}`);
  }
}

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

export async function status(base) {
  return call(base, 'GET', '/status');
}
