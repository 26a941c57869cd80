// A small client of WebDriver classic (the W3C protocol that WebKitWebDriver
// speaks), over plain HTTP with Node's fetch: a session and what the tests do
// with it. No dependency of its own.
'use strict';

const {poll} = require('./poll.cjs');

// The WebDriver codes of the named keys the tests press; a character is its own code.
const keys = {Escape: '\uE00C', Tab: '\uE004', Enter: '\uE007', Space: ' ', Shift: '\uE008', Control: '\uE009',
              Alt: '\uE00A', Backspace: '\uE003', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014',
              ArrowDown: '\uE015'};

class webdriver_error extends Error {}

// A session of the driver listening at `base` (http://127.0.0.1:PORT), made with `capabilities`.
class session {
  static async create(base, capabilities, bound_ms = 60000) {
    const made = await call(base, 'POST', '/session', {capabilities: {alwaysMatch: capabilities}}, bound_ms);
    return new session(base, made.sessionId, made.capabilities);
  }

  constructor(base, id, capabilities) {
    this.base = base;
    this.id = id;
    this.capabilities = capabilities;
  }

  // One command of this session: METHOD /session/ID/PATH with `body`; its value.
  command(method, path, body, bound_ms = 60000) {
    return call(this.base, method, `/session/${this.id}${path}`, body, bound_ms);
  }

  navigate(url) {
    return this.command('POST', '/url', {url});
  }

  refresh() {
    return this.command('POST', '/refresh', {});
  }

  // Runs the function `fn` in the page with `args` (JSON values) and resolves to its result,
  // awaited if it is a promise; an exception in the page rejects.
  async evaluate(fn, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
        .then((value) => done({value: value === undefined ? null : value}),
              (error) => done({error: String(error && error.stack || error)}));`;
    const outcome = await this.command('POST', '/execute/async', {script, args});
    if (outcome.error !== undefined) {
      throw new webdriver_error(`in the page: ${outcome.error}`);
    }
    return outcome.value;
  }

  // Holds the key `name` (see `keys`, or a character) down, or lets it go.
  key(name, down) {
    const value = keys[name] || name;
    return this.command('POST', '/actions', {actions: [{type: 'key', id: 'keyboard',
                                                         actions: [{type: down ? 'keyDown' : 'keyUp', value}]}]});
  }

  // Presses the pointer (`kind` mouse or touch) at (x, y) of the viewport with `button`.
  press_at(x, y, {kind = 'mouse', button = 0} = {}) {
    return this.command('POST', '/actions', {actions: [{type: 'pointer', id: kind, parameters: {pointerType: kind},
      actions: [{type: 'pointerMove', x: Math.round(x), y: Math.round(y)}, {type: 'pointerDown', button},
                {type: 'pause', duration: 50}, {type: 'pointerUp', button}]}]});
  }

  // Moves the mouse to (x, y) of the viewport.
  move_to(x, y) {
    return this.command('POST', '/actions', {actions: [{type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'},
      actions: [{type: 'pointerMove', x: Math.round(x), y: Math.round(y)}]}]});
  }

  // Turns the wheel by `delta_y` over (x, y) of the viewport. Each turn is a wheel of its own:
  // WebKit's driver turns a wheel it has turned before no more.
  wheel_at(x, y, delta_y) {
    this.wheels = (this.wheels || 0) + 1;
    return this.command('POST', '/actions', {actions: [{type: 'wheel', id: `wheel ${this.wheels}`,
      actions: [{type: 'scroll', x: Math.round(x), y: Math.round(y), deltaX: 0, deltaY: delta_y}]}]});
  }

  // The text of the alert the page shows, once it shows one within the bound, and accepts it.
  async accept_alert(bound_ms) {
    let text;
    const shown = await poll(bound_ms, async () => {
      try {
        text = await this.command('GET', '/alert/text');
        return true;
      } catch (error) {
        if (/no such alert/.test(error.message)) {
          return false;
        }
        throw error;
      }
    }, 50);
    if (!shown) {
      throw new webdriver_error(`no alert within ${bound_ms} ms`);
    }
    await this.command('POST', '/alert/accept', {});
    return text;
  }

  set_window_size(width, height) {
    return this.command('POST', '/window/rect', {width, height});
  }

  end() {
    return call(this.base, 'DELETE', `/session/${this.id}`, undefined, 30000);
  }
}

// One request to the driver; the value of its answer, or a webdriver_error saying what it was.
async function call(base, method, path, body, bound_ms) {
  let response;
  try {
    response = await fetch(base + path, {
      method,
      headers: body === undefined ? {} : {'Content-Type': 'application/json; charset=utf-8'},
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(bound_ms),
    });
  } catch (error) {
    throw new webdriver_error(`${method} ${path}: no answer from the driver: ${error.message}`);
  }
  const answer = await response.json().catch(() => ({value: {error: 'not JSON', message: response.statusText}}));
  if (!response.ok || (answer.value && answer.value.error)) {
    const {error, message} = answer.value || {};
    throw new webdriver_error(`${method} ${path}: ${error}: ${message}`);
  }
  return answer.value;
}

module.exports = {session, webdriver_error, keys};
