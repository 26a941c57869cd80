// The release's web zip, unpacked and served by Python's http.server, which
// sends no isolation headers (as a plain static host does): the page isolates
// itself with its own service worker, reloading once at its own address
// (index.html, which the worker is registered for), and then runs the whole
// sweep, which Escape ends with status 0. A second visit in the same browser
// is isolated from its first load on when it opens index.html, and is brought
// there in one step from the folder's address, which the worker does not
// serve; a visit with the browser's web storage turned off isolates itself
// too. Served with the headers, as scripts/run --web does, the page registers
// no service worker at all.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {engines} = require('./engines.cjs');
const page_of = require('./page.cjs');
const {run_test, web_dir} = require('./run.cjs');

// Runs the sweep in `tab` to its end: a whole sweep (exact, or caught up where the machine held
// it up), Escape, status 0, every worker gone.
async function sweep_to_the_end(tab, what) {
  await page_of.wait_for_row(tab, 60000);
  console.log(`${what}: ${page_of.expect_valid_picture((await page_of.read_canvas(tab)).raw, what).report}`);
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0', what);
  assert.ok(await page_of.workers_gone(tab, 10000), `${what}: workers of the program still run after its end`);
}

// What the page knows of its isolation: isolated, under a service worker, how often loaded, and
// the file it shows (its address's last part).
function isolation(tab) {
  return tab.evaluate(async () => ({
    isolated: window.crossOriginIsolated,
    controlled: navigator.serviceWorker ? navigator.serviceWorker.controller !== null : false,
    registrations: navigator.serviceWorker ? (await navigator.serviceWorker.getRegistrations()).length : 0,
    loads: window.combsweep_test.loads,
    at: location.pathname.slice(location.pathname.lastIndexOf('/') + 1),
  }));
}

run_test('served without the isolation headers, the page isolates itself, reloading once', async (test) => {
  const zips = fs.readdirSync(web_dir).filter((name) => /^combsweep-.*-web\.zip$/.test(name));
  assert.equal(zips.length, 1, `one web zip in ${web_dir}: ${zips}`);
  const unpacked = fs.mkdtempSync(path.join(os.tmpdir(), 'combsweep-zip.'));
  try {
    execFileSync('/usr/bin/python3', ['-m', 'zipfile', '-e', path.join(web_dir, zips[0]), unpacked]);
    const plain = await test.serve({python: true, from: unpacked});

    const first = await test.open(test.browser, plain.url);
    await page_of.wait_for_status(first, /^Running combsweep/, 30000);
    assert.deepEqual(await isolation(first),
                     {isolated: true, controlled: true, registrations: 1, loads: 2, at: 'index.html'},
                     'the first visit: isolated by its service worker after exactly one reload, at index.html');
    await sweep_to_the_end(first, 'the first visit');

    // Later visits: a new tab where the driver can bring it to the front; else the same tab, taken
    // there again, whose loads the page's first script goes on counting.
    let loads_before = 2;
    for (const [address, loads, what] of [['', 2, 'by the folder\'s address: brought to index.html in one step'],
                                          ['index.html', 1, 'by index.html: isolated from its first load']]) {
      let tab = first;
      if (test.can.hide_tab === true) {
        tab = await test.open(test.browser, plain.url + address);
        loads_before = 0;
      } else {
        await test.visit(first, plain.url + address);
      }
      await page_of.wait_for_status(tab, /^Running combsweep/, 30000);
      assert.deepEqual(await isolation(tab),
                       {isolated: true, controlled: true, registrations: 1, loads: loads_before + loads,
                        at: 'index.html'}, `a later visit ${what}`);
      await sweep_to_the_end(tab, `a later visit ${what}`);
      loads_before += loads;
    }

    // With the browser's web storage turned off, the page isolates itself all the same: what marks
    // its one reload is kept in its history entry. The page's first script cannot count its loads
    // without storage; the driver counts them.
    const storage_off = engines[test.engine].off.storage;
    if (typeof storage_off === 'string') {
      console.log(`skipped: web storage turned off, in ${test.engine}: ${storage_off}`);
    } else {
      const tab = await test.open(await test.launch(storage_off), plain.url);
      await page_of.wait_for_status(tab, /^Running combsweep/, 30000);
      const got = await isolation(tab);
      assert.deepEqual({isolated: got.isolated, controlled: got.controlled, loads: tab.navigations()},
                       {isolated: true, controlled: true, loads: 2},
                       'with web storage off: isolated by its service worker after exactly one reload');
      await sweep_to_the_end(tab, 'with web storage off');
    }
  } finally {
    fs.rmSync(unpacked, {recursive: true, force: true});
  }

  const headers = await test.serve({isolation: true});
  const tab = await test.open(await test.launch(), headers.url);
  await page_of.wait_for_status(tab, /^Running combsweep/, 30000);
  assert.deepEqual(await isolation(tab), {isolated: true, controlled: false, registrations: 0, loads: 1, at: ''},
                   'served with the headers: isolated, and no service worker registered');
  await sweep_to_the_end(tab, 'served with the headers');
});
