// A browser that cannot run combsweep says why, in the words for that reason,
// and starts nothing: a row for each reason the page checks, in its order.
// Opened from a file; at an address that is not a secure context (a host name
// that the browser maps to 127.0.0.1, served by Python's http.server, which
// accepts any host); served without the isolation headers where the browser
// has no service workers (taken away by the page's first script) or where its
// service worker does not isolate the page (the page reloads once, never
// again); and a browser without shared memory for its WebAssembly threads or
// without WebAssembly threads at all (each taken away by the first script, and
// WebKit as Debian ships it, for real). A row that an engine's driver has no
// means for is skipped, saying why.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const {pathToFileURL} = require('node:url');
const page_of = require('./page.cjs');
const {run_test} = require('./run.cjs');
const webkit_engine = require('./webkit_engine.cjs');

// Run in the page's first script, each on its own: what a browser lacks.
function no_service_workers() {
  Object.defineProperty(Navigator.prototype, 'serviceWorker', {get: () => undefined, configurable: true});
}
function service_worker_that_does_not_isolate() {
  const container = navigator.serviceWorker;
  container.register = () => Promise.resolve({});
  Object.defineProperty(container, 'ready', {get: () => Promise.resolve({})});
}
function no_shared_array_buffer() {
  delete window.SharedArrayBuffer;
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

const cases = [
  {what: 'opened from a file', file: true, says: 'This page was opened from a file, and browsers run combsweep only'},
  {what: 'not a secure context', host: 'combsweep.test', needs: 'host_names',
   says: 'This page was opened at http://combsweep.test:PORT, which is not a secure address'},
  {what: 'served without the headers, no service workers', isolation: false, before: no_service_workers,
   says: 'The server did not send the headers that let this page share memory with its threads, and this ' +
         'browser has no service workers here'},
  {what: 'served without the headers, a service worker that does not isolate', isolation: false,
   before: service_worker_that_does_not_isolate, loads: 2,
   says: 'The page installed its service worker to share memory with its threads, but is still not isolated'},
  {what: 'shared memory for WebAssembly threads turned off', before: no_shared_array_buffer,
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
  const status = await page_of.wait_for_status(tab, /^(?!Starting|Setting up)/, 20000);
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
  console.log(`ok: ${c.what}: ${status}`);
}

run_test('a browser that cannot run combsweep says why, and starts nothing', async (test) => {
  for (const c of cases) {
    if (c.needs && test.can[c.needs] !== true) {
      console.log(`skipped: ${c.what}, in ${test.engine}: ${test.can[c.needs]}`);
      continue;
    }
    if (c.host) {
      const {url} = await test.serve({python: true});
      const browser = await test.launch({hosts: [c.host]});
      await check(test, browser, c, url.replace('127.0.0.1', c.host));
      continue;
    }
    const {url, site} = await test.serve({isolation: c.isolation !== false, before: c.before});
    await check(test, test.browser, c, c.file ? pathToFileURL(path.join(site, 'index.html')).href : url);
  }

  if (test.engine === 'webkit') {
    // WebKit as Debian ships it: isolated, its shared memory a SharedArrayBuffer, but none to be had.
    const shipped = await webkit_engine.launch({shared_memory: false});
    try {
      const {url} = await test.serve();
      await check(test, shipped, {what: 'WebKit as Debian ships it', says: cases[4].says}, url);
    } finally {
      await shipped.close();
    }
  }
});
