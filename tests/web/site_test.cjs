// combsweep as a neighbour on a site: the release's web zip unpacked at the
// root of a site served by Python's http.server (no isolation headers),
// beside a page of the site's own that shows an image, a frame and a script
// of another origin (neighbours.cjs). combsweep isolates itself with a service
// worker registered for its own page's address alone, so that before and
// after it ran there, the site's page is as it was: not isolated, controlled
// by no service worker, none of its requests through one, and the image, the
// frame and the script all load; the site's 404 page is not isolated either.
// Beside the site's own service worker, registered for the whole site,
// combsweep runs, and the site's worker stays, serving the rest of the site;
// a worker of the site's own registered for combsweep's page itself is left
// be, combsweep saying that it needs a folder of its own.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const {folder, other_origin, neighbour_page, neighbour_state, as_it_was} = require('./neighbours.cjs');
const page_of = require('./page.cjs');
const {run_test, web_dir} = require('./run.cjs');
const {start_server} = require('./server.cjs');

// Runs combsweep in `tab` at `url` until it runs, isolated, and ends it with Escape.
async function run_combsweep(tab, url, test) {
  await test.visit(tab, url);
  await page_of.wait_for_status(tab, /^Running combsweep/, 60000);
  assert.equal(await tab.evaluate(() => window.crossOriginIsolated), true, 'combsweep is not isolated');
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
}

// A site at the root of its own server: the web zip unpacked there, with `files` ({name: text})
// beside it; its URL.
async function site_with(test, name, files) {
  const zips = fs.readdirSync(web_dir).filter((file) => /^combsweep-.*-web\.zip$/.test(file));
  assert.equal(zips.length, 1, `one web zip in ${web_dir}: ${zips}`);
  const root = folder(test, name);
  execFileSync('/usr/bin/python3', ['-m', 'zipfile', '-e', path.join(web_dir, zips[0]), root]);
  for (const [file, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(root, file)), {recursive: true});
    fs.writeFileSync(path.join(root, file), text);
  }
  const server = await start_server(root, {python: true});
  test.on_end(server.stop);
  return server.url;
}

// A page of the site's own that registers the site's own service worker (sw.js) for `scope`, and
// says once it is active (window.ready), whether or not the page is in its scope.
const registering_page = (scope) => '<!doctype html><title>the site</title><link rel="icon" href="data:,">' +
  `<script>navigator.serviceWorker.register("sw.js", {scope: "${scope}"}).then((registration) => {
  const worker = registration.installing || registration.waiting || registration.active;
  const active = () => { if (worker.state === 'activated') window.ready = true; };
  worker.addEventListener('statechange', active);
  active();
});</script>\n`;
const site_worker = "self.addEventListener('install', () => self.skipWaiting());\n" +
  "self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));\n";

// The service workers registered for the tab's origin: {scope path: script path}, and which one
// controls the tab's page.
function workers_of(tab) {
  return tab.evaluate(async () => {
    const path = (url) => new URL(url).pathname;
    const registrations = {};
    for (const registration of await navigator.serviceWorker.getRegistrations()) {
      const worker = registration.active || registration.waiting || registration.installing;
      registrations[path(registration.scope)] = worker ? path(worker.scriptURL) : '';
    }
    const controller = navigator.serviceWorker.controller;
    return {registrations, controller: controller ? path(controller.scriptURL) : ''};
  });
}

run_test('at the root of a site, the page touches nothing of the site but itself', async (test) => {
  const other = await other_origin(test);
  const site = await site_with(test, 'site', {'blog/page.html': neighbour_page(other)});

  const tab = await test.open(test.browser, `${site}blog/page.html`);
  assert.deepEqual(await neighbour_state(tab), as_it_was, 'the site\'s page before combsweep was opened');
  await run_combsweep(tab, site, test);
  assert.deepEqual((await workers_of(tab)).registrations, {'/index.html': '/isolation.js'},
                   'combsweep\'s worker is registered for its own page alone');
  await test.visit(tab, `${site}blog/page.html`);
  assert.deepEqual(await neighbour_state(tab), as_it_was, 'the site\'s page after combsweep ran');
  await test.visit(tab, `${site}no-such-page`);
  assert.equal(await tab.evaluate(() => window.crossOriginIsolated), false, 'the site\'s 404 page is isolated');
  console.log('ok: the site\'s own pages are as they were after combsweep ran at its root: no worker controls ' +
              'them, and none of their requests went through one');

  // The site's own worker, for the whole site: combsweep's stands beside it, for its page alone.
  const shared = await site_with(test, 'shared', {'sw.js': site_worker, 'site.html': registering_page('./')});
  await test.visit(tab, `${shared}site.html`);
  await page_of.wait_for(tab, 'the site\'s worker', 20000, () => window.ready === true);
  await run_combsweep(tab, shared, test);
  assert.deepEqual(await workers_of(tab), {registrations: {'/': '/sw.js', '/index.html': '/isolation.js'},
                                           controller: '/isolation.js'}, 'combsweep beside the site\'s worker');
  await test.visit(tab, `${shared}site.html`);
  assert.deepEqual(await workers_of(tab), {registrations: {'/': '/sw.js', '/index.html': '/isolation.js'},
                                           controller: '/sw.js'}, 'the site\'s page, after combsweep ran');
  console.log('ok: beside the site\'s own worker for the whole site, combsweep runs, and the site\'s worker stays');

  // A worker of the site's own for combsweep's page itself: combsweep's would take its place.
  const taken = await site_with(test, 'taken', {'sw.js': site_worker, 'site.html': registering_page('./index.html')});
  await test.visit(tab, `${taken}site.html`);
  await page_of.wait_for(tab, 'the site\'s worker', 20000, () => window.ready === true);
  await test.visit(tab, taken);
  const status = await page_of.wait_for_status(tab, /needs a folder of its own/, 20000);
  assert.ok(status.startsWith(`Another service worker (${taken}sw.js) serves this page's own address`), status);
  const kept = await tab.evaluate(() => document.getElementById('escape').disabled);
  assert.deepEqual({...await workers_of(tab), escape_off: kept},
                   {registrations: {'/index.html': '/sw.js'}, controller: '', escape_off: true},
                   'the site\'s own worker for combsweep\'s page');
  console.log(`ok: beside the site's own worker for its page: ${status}`);
  // The browser's word on the site's 404 page, which Chromium may say only once the tab has gone on.
  test.forgive(test.browser, new RegExp(`^console error: Failed to load resource: .*status of 404`));
});
