// combsweep on the static hosts people put it on, which send no isolation
// headers, so that the page isolates itself with its service worker:
//
// - Hosts answer a file that is not there in their own ways: with 404, with
//   the site's page and 200 (a host of a single-page site), or with a
//   redirect to the site's root. On each, once combsweep has run and its
//   folder then holds the site's own page instead, the first visit to that
//   page is not isolated and nothing on it is blocked (an image, a frame and
//   a script of another origin load), and combsweep's worker is gone.
// - Hosts send a page's address on to another: index.html to its folder's
//   (./), or the folder's to index.html. On both, combsweep is isolated and
//   runs, at its own address (index.html), after one reload; served with the
//   isolation headers, at once, with no service worker.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {other_origin, neighbour_page, neighbour_state, as_it_was} = require('./neighbours.cjs');
const page_of = require('./page.cjs');
const {run_test} = require('./run.cjs');

// The tab's page once combsweep runs there: isolated, how often loaded, the file it shows, and
// how many service workers its origin has; then Escape ends it, and the page judges what was
// drawn (loading its judgement from the site) before the site changes: on 2 busy cores the
// judgement's script was fetched after the site held another page, and came back as HTML.
async function run_combsweep(tab, what) {
  await page_of.wait_for_status(tab, /^Running combsweep/, 60000);
  await tab.evaluate(() => combsweep_sweep.on('judged', () => {
    window.host_test_judged = true;
  }));
  const state = await tab.evaluate(async () => ({
    isolated: window.crossOriginIsolated,
    loads: window.combsweep_test.loads,
    at: location.pathname.slice(location.pathname.lastIndexOf('/') + 1),
    registrations: navigator.serviceWorker ? (await navigator.serviceWorker.getRegistrations()).length : 0,
  }));
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0', what);
  await page_of.wait_for(tab, `${what}: the page's judgement of what was drawn`, 30000, () => window.host_test_judged);
  // Judged on its worker, which the page's isolation lets start: the page loaded no judgement of
  // its own (on such a host the worker was refused in every engine, for want of the headers).
  assert.equal(await tab.evaluate(() => document.querySelector('script[src="judgement.js"]') !== null), false,
               `${what}: the page judged on its own thread, its worker refused`);
  return state;
}

// Takes `tab` to `url` (a tab of its own the first time).
async function go(test, tab, url) {
  if (tab.current) {
    await test.visit(tab.current, url);
  } else {
    tab.current = await test.open(test.browser, url);
  }
  return tab.current;
}

run_test('on any static host, combsweep isolates itself, and leaves once it is gone', async (test) => {
  const tab = {current: null};
  const other = await other_origin(test);

  for (const missing of ['not found', 'site page', 'redirect']) {
    const what = `a host that answers a missing file with ${{'not found': '404', 'site page': 'the site\'s page',
                                                            redirect: 'a redirect'}[missing]}`;
    const {url, site} = await test.serve({host: {missing}});
    const ran = await run_combsweep(await go(test, tab, url), what);
    assert.deepEqual(ran, {isolated: true, loads: 2, at: 'index.html', registrations: 1}, `${what}: combsweep ran`);

    // The folder holds the site's own page now, and nothing of combsweep.
    for (const name of fs.readdirSync(site)) {
      fs.rmSync(path.join(site, name), {recursive: true});
    }
    fs.writeFileSync(path.join(site, 'index.html'), neighbour_page(other));
    const page = await go(test, tab, `${url}index.html`);
    const first = await neighbour_state(page);
    assert.deepEqual({image: first.image, frame: first.frame, script: first.script, isolated: first.isolated},
                     {image: true, frame: true, script: true, isolated: false},
                     `${what}: the first visit once combsweep is gone`);
    const registrations = await page.evaluate(async () => (await navigator.serviceWorker.getRegistrations()).length);
    assert.equal(registrations, 0, `${what}: combsweep's worker is still registered`);
    await test.visit(page, `${url}index.html`);
    assert.deepEqual(await neighbour_state(page), as_it_was, `${what}: the next visit`);
    console.log(`ok: ${what}: combsweep ran isolated; once it was gone, the first visit was not isolated, ` +
                'nothing on it was blocked, and its worker had left');
  }
  // The browser's word on combsweep's files, gone (the worker asked for its own script).
  test.forgive(test.browser, /status of 404/);

  for (const [redirects, what] of [[{'/index.html': '/'}, 'index.html sent on to ./'],
                                   [{'/': '/index.html'}, './ sent on to index.html']]) {
    const plain = await test.serve({host: {redirects}});
    assert.deepEqual(await run_combsweep(await go(test, tab, plain.url), what),
                     {isolated: true, loads: 2, at: 'index.html', registrations: 1},
                     `${what}: isolated by its worker after one reload`);
    const headers = await test.serve({host: {redirects, isolation: true}});
    const with_headers = await run_combsweep(await go(test, tab, headers.url), `${what}, with the headers`);
    assert.deepEqual({isolated: with_headers.isolated, loads: with_headers.loads, registrations: with_headers.registrations},
                     {isolated: true, loads: 1, registrations: 0}, `${what}, with the headers: isolated at once`);
    console.log(`ok: ${what}: isolated by its worker after one reload, and with the headers at once`);
  }
});
