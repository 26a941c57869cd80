// WebKit: Debian's WebKitGTK MiniBrowser, driven over WebDriver classic by its
// WebKitWebDriver, on a private Xvfb (WebKitGTK needs a display). Each launch
// is a display, a driver and a browser of their own, all ended with it; its
// tabs (windows of the one browser) have what tests/web/engines.cjs says every
// engine's tabs have. With `shared_memory`, the driver's environment turns on
// JavaScriptCore's SharedArrayBuffer (JSC_useSharedArrayBuffer=1), as Safari
// does for a cross-origin isolated page; without it, WebKit is as Debian ships
// it.
'use strict';

const {execFileSync, spawn} = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const {poll} = require('./poll.cjs');
const {session} = require('./webdriver.cjs');

const driver_program = process.env.WEBKIT_WEBDRIVER || '/usr/bin/WebKitWebDriver';
const browser_program = process.env.WEBKIT_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// Starts Xvfb on a display of its choosing; resolves to {name, process} once it takes clients.
function start_xvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp', '-noreset'],
                       {stdio: ['ignore', 'ignore', 'ignore', 'pipe'], detached: true});
    let said = '';
    const timer = setTimeout(() => reject(new Error('Xvfb did not start within 30 s')), 30000);
    xvfb.stdio[3].on('data', (data) => {
      said += String(data);
      if (said.includes('\n')) {
        clearTimeout(timer);
        resolve({name: `:${said.trim()}`, process: xvfb});
      }
    });
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended with ${code} before it took clients`)));
  });
}

// A port of 127.0.0.1 that was free a moment ago.
function free_port() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const {port} = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Waits until the driver at `base` answers its status; false if it does not within the bound.
async function driver_ready(base, bound_ms) {
  return poll(bound_ms, async () => {
    try {
      return (await fetch(`${base}/status`, {signal: AbortSignal.timeout(1000)})).ok;
    } catch {
      return false;  // not listening yet
    }
  }, 50);
}

// Ends a process started in a group of its own, with everything it started.
function end_group(child) {
  if (child.exitCode === null && child.signalCode === null) {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // gone already
    }
  }
}

// Keeps the last `lines` lines of what `stream` writes in `kept`.
function keep_tail(stream, kept, lines = 40) {
  let partial = '';
  stream.on('data', (data) => {
    const parts = (partial + data).split('\n');
    partial = parts.pop();
    kept.push(...parts);
    kept.splice(0, Math.max(0, kept.length - lines));
  });
}

// Launches MiniBrowser; `shared_memory` false leaves JavaScriptCore's SharedArrayBuffer off, as
// Debian ships it, and `jsc` sets more of JavaScriptCore's options (JSC_NAME=VALUE).
async function launch({shared_memory = true, jsc = {}} = {}) {
  for (const program of [driver_program, browser_program]) {
    if (!fs.existsSync(program)) {
      throw new Error(`no ${program}: it comes with Debian's webkit2gtk-driver`);
    }
  }
  const display = await start_xvfb();
  let driver;
  let browser;
  const said = [];  // the last lines of the driver, MiniBrowser and WebKit's processes
  let crashed = false;  // whether MiniBrowser said that its web process crashed
  try {
    const port = await free_port();
    const environment = {...process.env, DISPLAY: display.name};
    if (shared_memory) {
      environment.JSC_useSharedArrayBuffer = '1';
    } else {
      delete environment.JSC_useSharedArrayBuffer;
    }
    for (const [name, value] of Object.entries(jsc)) {
      environment[`JSC_${name}`] = value;
    }
    driver = spawn(driver_program, [`--port=${port}`],
                   {env: environment, stdio: ['ignore', 'pipe', 'pipe'], detached: true});
    keep_tail(driver.stdout, said);
    keep_tail(driver.stderr, said);
    driver.stderr.on('data', (data) => {
      crashed ||= String(data).includes('WebProcess CRASHED');
    });
    const base = `http://127.0.0.1:${port}`;
    if (!(await driver_ready(base, 30000))) {
      throw new Error(`WebKitWebDriver did not answer at ${base} within 30 s`);
    }
    browser = await session.create(base, {
      'browserName': 'MiniBrowser',
      'webkitgtk:browserOptions': {binary: browser_program, args: ['--automation']},
    });
  } catch (error) {
    if (driver) {
      end_group(driver);
    }
    end_group(display.process);
    throw error;
  }

  let current = await browser.command('GET', '/window');
  let first_free = true;  // the session's own window, not yet given to a tab

  // Makes `handle` the window the session's commands go to.
  async function to(handle) {
    if (handle !== current) {
      await browser.command('POST', '/window', {handle});
      current = handle;
    }
  }

  // Opens `url` in a window of its own (the first in the session's own).
  async function open(url) {
    let handle = current;
    if (first_free) {
      first_free = false;
    } else {
      handle = (await browser.command('POST', '/window/new', {type: 'tab'})).handle;
    }
    await to(handle);
    await browser.navigate(url);
    // Each command goes to this tab's window first.
    const on = (method) => async (...args) => {
      await to(handle);
      return browser[method](...args);
    };
    return {
      evaluate: on('evaluate'),
      key: on('key'),
      press_at: on('press_at'),
      move_to: on('move_to'),
      wheel_at: on('wheel_at'),
      accept_alert: on('accept_alert'),
      reload: on('refresh'),
      goto: on('navigate'),
      set_window_size: on('set_window_size'),
      close: async () => {
        await to(handle);
        await browser.command('DELETE', '/window');
        current = null;
      },
    };
  }

  async function close() {
    try {
      await browser.end();
    } catch {
      // ended with its processes below
    }
    end_group(driver);
    end_group(display.process);
  }

  // WebKit's page processes, killed as a crash would end them; they are in the driver's group.
  function kill_page_process() {
    webkit.killed_on_purpose = true;
    execFileSync('pkill', ['-KILL', '-g', String(driver.pid), 'WebKitWebProces']);
  }

  const output = () => said.join('\n');
  const webkit = {engine: 'webkit', open, problems: [], close, output, crashed: () => crashed,
                  kill_page_process, killed_on_purpose: false, pid: driver.pid, dedicated_workers: null};
  return webkit;
}

module.exports = {launch};
