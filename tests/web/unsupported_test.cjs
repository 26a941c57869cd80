// A browser that cannot run combsweep says why, in the words for that reason,
// and starts nothing: a row for each reason the page checks, in its order.
// Opened from a file; at an address that is not a secure context (a host name
// that the browser maps to 127.0.0.1, served by Python's http.server, which
// accepts any host); in a frame of a page of another origin, which is not
// isolated (the page never reloads); served without the isolation headers
// where the browser has no service workers (taken away by the page's first
// script), where the browser keeps no cookies or site data (its own
// setting), where isolation.js is missing from the server or never answered
// (said once the install's bound has passed), or where its service worker
// does not isolate the page (the page reloads once, never again); and a browser with WebAssembly turned off, or shared memory for its
// threads (each by the engine's own settings, as a user or a policy turns
// them off: WebKit as Debian ships it has shared memory off), or without
// WebAssembly threads at all (taken away by the first script). A row that an
// engine has no means for is skipped, saying why.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {pathToFileURL} = require('node:url');
const {engines} = require('./engines.cjs');
const page_of = require('./page.cjs');
const {run_test} = require('./run.cjs');
const {start_server} = require('./server.cjs');

// Run in the page's first script, each on its own: what a browser lacks.
function no_service_workers() {
  Object.defineProperty(Navigator.prototype, 'serviceWorker', {get: () => undefined, configurable: true});
}
function service_worker_that_does_not_isolate() {
  const container = navigator.serviceWorker;
  container.getRegistration = () => Promise.resolve(undefined);
  container.register = () => Promise.resolve({active: {state: 'activated'}, addEventListener() {}});
}
function no_wasm_threads() {
  const Memory = WebAssembly.Memory;
  WebAssembly.Memory = function (descriptor) {
    if (descriptor && descriptor.shared) {
      throw new TypeError('no shared memory in this browser');
    }
    return new Memory(descriptor);
  };
}

// What the page says while it still works on something: not a reason.
const working = /^(?!Starting|Setting up|Loading)/;

const not_sent = 'The server did not send the headers that let this page share memory with its threads, and ';
const cases = [
  {what: 'opened from a file', file: true, says: 'This page was opened from a file, and browsers run combsweep only'},
  {what: 'not a secure context', host: 'combsweep.test', needs: 'host_names',
   says: 'This page was opened at http://combsweep.test:PORT, which is not a secure address'},
  {what: 'in a frame of a page of another origin', frame: true, isolation: false,
   says: 'This page is shown inside another page, and browsers let a page in a frame share memory'},
  {what: 'served without the headers, no service workers', isolation: false, before: no_service_workers,
   says: `${not_sent}this browser has no service workers here`},
  // The browser says so in its console as well: in a browser of its own, whose problems those are.
  {what: 'served without the headers, and without isolation.js', isolation: false, without: ['isolation.js'],
   own_browser: true, expected: /404|isolation\.js|ServiceWorker/,
   says: `${not_sent}the page could not install its service worker (isolation.js) to add them: `},
  {what: 'served without the headers, cookies and site data blocked', isolation: false, off: 'site_data',
   says: `${not_sent}this browser keeps no cookies or site data for this site (its settings block them)`},
  // Held up by the host for good: said once the install's bound has passed.
  {what: 'served without the headers, isolation.js never answered', static_host: {stall: /^\/isolation\.js$/},
   own_browser: true, expected: /isolation\.js|ServiceWorker|aborted|timed out/i, bound_ms: 30000,
   says: 'The server did not send the headers that let this page share memory with its threads, and did not ' +
     'hand over the page\'s service worker (isolation.js), which adds them, within 10 s. Reload the page'},
  {what: 'served without the headers, a service worker that does not isolate', isolation: false,
   before: service_worker_that_does_not_isolate, loads: 2,
   says: 'The page installed its service worker to share memory with its threads, but is still not isolated'},
  {what: 'WebAssembly turned off', off: 'webassembly', says: 'This browser runs no WebAssembly here'},
  {what: 'shared memory for WebAssembly threads turned off', off: 'shared_memory',
   says: 'This browser has shared memory for WebAssembly threads turned off'},
  {what: 'no WebAssembly threads', before: no_wasm_threads,
   says: 'This browser cannot run WebAssembly with threads, which combsweep needs'},
];

// The one tab of each browser that the cases are opened in, one after the other.
const tabs = new Map();

// Opens the case's page in `browser`, waits for what it says and checks that nothing was started.
async function check(test, browser, c, url) {
  let tab = tabs.get(browser);
  if (tab) {
    await test.visit(tab, url);
  } else {
    tab = await test.open(browser, url);
    tabs.set(browser, tab);
  }
  const status = await page_of.wait_for_status(tab, working, c.bound_ms || 20000);
  const port = new URL(url).port;
  assert.ok(status.startsWith(c.says.replace('PORT', port)), `${c.what}: the page said: ${status}`);
  const started = await tab.evaluate(() => ({
    workers: window.combsweep_test.workers_made,
    script: document.querySelector('script[src="combsweep.js"]') !== null,
    loads: window.combsweep_test.loads,
  }));
  assert.equal(started.workers, 0, `${c.what}: the program was started`);
  assert.equal(started.script, false, `${c.what}: combsweep.js was loaded`);
  assert.equal(started.loads, c.loads || 1, `${c.what}: the page was loaded ${started.loads} times`);
  assert.equal(await tab.evaluate(() => document.getElementById('escape').disabled), true,
               `${c.what}: the Escape button is enabled`);
  console.log(`ok: ${c.what}: ${status}`);
}

// Opens combsweep's page at `url` in a frame of a page of another origin (a server of its own,
// which sends no isolation headers either), and waits for what the framed page says.
async function check_framed(test, c, url) {
  const outer = fs.mkdtempSync(path.join(os.tmpdir(), 'combsweep-outer.'));
  try {
    fs.chmodSync(outer, 0o755);
    fs.writeFileSync(path.join(outer, 'index.html'), `<!doctype html><title>another site</title>
<link rel="icon" href="data:,">
<script>window.heard = []; addEventListener('message', (event) => window.heard.push(event.data));</script>
<iframe src="${url}" width="700" height="700"></iframe>\n`);
    const server = await start_server(outer, {python: true});
    try {
      const tab = await test.open(test.browser, server.url);
      const heard = await page_of.wait_for(tab, 'what the framed page says', 20000, (source) => {
        const last = window.heard[window.heard.length - 1];
        return last && new RegExp(source).test(last.combsweep_status) ? window.heard : null;
      }, working.source);
      const last = heard[heard.length - 1];
      assert.ok(last.combsweep_status.startsWith(c.says), `${c.what}: the framed page said: ${last.combsweep_status}`);
      assert.equal(Math.max(...heard.map((said) => said.loads)), 1, `${c.what}: the framed page reloaded`);
      console.log(`ok: ${c.what}: ${last.combsweep_status}`);
      await test.visit(tab, 'about:blank');  // nothing of the other site is asked for once it is gone
    } finally {
      await server.stop();
    }
  } finally {
    fs.rmSync(outer, {recursive: true, force: true});
  }
}

run_test('a browser that cannot run combsweep says why, and starts nothing', async (test) => {
  for (const c of cases) {
    if (c.needs && test.can[c.needs] !== true) {
      console.log(`skipped: ${c.what}, in ${test.engine}: ${test.can[c.needs]}`);
      continue;
    }
    const switched = c.off && engines[test.engine].off[c.off];
    if (typeof switched === 'string') {
      console.log(`skipped: ${c.what}, in ${test.engine}: ${switched}`);
      continue;
    }
    if (c.host) {
      const {url} = await test.serve({python: true});
      const browser = await test.launch({hosts: [c.host]});
      await check(test, browser, c, url.replace('127.0.0.1', c.host));
      continue;
    }
    const {url, site} = await test.serve({isolation: c.isolation !== false, host: c.static_host, before: c.before,
                                          without: c.without});
    if (c.frame) {
      await check_framed(test, c, url);
      continue;
    }
    const browser = switched || c.own_browser ? await test.launch(switched || {}) : test.browser;
    await check(test, browser, c, c.file ? pathToFileURL(path.join(site, 'index.html')).href : url);
    if (c.expected) {
      test.forgive(browser, c.expected);
    }
  }
});
