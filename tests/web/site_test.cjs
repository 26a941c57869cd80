// combsweep as a neighbour on a site: the release's web zip unpacked at the
// root of a site served by Python's http.server (no isolation headers), beside
// a page of the site's own that shows an image, a frame and a script from
// another origin, which send no CORP or CORS headers. Once combsweep has run
// there and isolated itself with its service worker, the site's page is as it
// was: not isolated, and the image, the frame and the script all load; so is
// the site's 404 page. When the folder then holds something else, combsweep's
// worker takes itself away: two visits later nothing of it is left. On a site
// whose own service worker already serves the folder, combsweep says that it
// needs a folder of its own, and leaves that worker in place.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const page_of = require('./page.cjs');
const {run_test, web_dir} = require('./run.cjs');
const {start_server} = require('./server.cjs');

// A 1x1 PNG.
const dot = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNk+A8AAQUBAScY42YAAAAASUVORK5CYII=',
                        'base64');

// A folder of the test's own, removed at the end.
function folder(test, name) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `combsweep-${name}.`));
  fs.chmodSync(dir, 0o755);
  test.on_end(() => fs.rmSync(dir, {recursive: true, force: true}));
  return dir;
}

// The other origin's image, frame and script.
function other_origin_files(dir) {
  fs.writeFileSync(path.join(dir, 'dot.png'), dot);
  fs.writeFileSync(path.join(dir, 'frame.html'),
                   '<!doctype html><title>frame</title><script>parent.postMessage("framed", "*")</script>\n');
  fs.writeFileSync(path.join(dir, 'script.js'), 'window.other_script_ran = true;\n');
}

// A page of the site's own that shows what the other origin serves.
function neighbour_page(other) {
  return `<!doctype html><title>the site's own page</title><link rel="icon" href="data:,">
<script>window.heard = []; addEventListener('message', (event) => window.heard.push(event.data));</script>
<img src="${other}dot.png" alt="">
<iframe src="${other}frame.html"></iframe>
<script src="${other}script.js"></script>
`;
}

// What the site's page shows of the other origin, and whether it is isolated, once it is loaded.
async function neighbour_state(tab) {
  return page_of.wait_for(tab, 'the neighbour page loaded', 20000, () => {
    const image = document.querySelector('img');
    if (document.readyState !== 'complete' || !image.complete) {
      return null;
    }
    return {image: image.naturalWidth > 0, frame: window.heard.includes('framed'),
            script: window.other_script_ran === true, isolated: window.crossOriginIsolated};
  });
}

// Runs combsweep in `tab` at `url` to its end, as a user would.
async function run_combsweep(tab, url, test) {
  await test.visit(tab, url);
  await page_of.wait_for_status(tab, /^Running combsweep/, 60000);
  assert.equal(await tab.evaluate(() => window.crossOriginIsolated), true, 'combsweep is not isolated');
  await page_of.wait_for_row(tab, 60000);
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
}

const as_it_was = {image: true, frame: true, script: true, isolated: false};

run_test('at the root of a site, the page touches nothing of the site but itself, and goes when it goes',
         async (test) => {
  const zips = fs.readdirSync(web_dir).filter((name) => /^combsweep-.*-web\.zip$/.test(name));
  assert.equal(zips.length, 1, `one web zip in ${web_dir}: ${zips}`);
  const zip = path.join(web_dir, zips[0]);

  const other_dir = folder(test, 'other-origin');
  other_origin_files(other_dir);
  const other = await start_server(other_dir, {python: true});
  test.on_end(other.stop);

  // combsweep at the site's root, beside the site's own page.
  const root = folder(test, 'site');
  execFileSync('/usr/bin/python3', ['-m', 'zipfile', '-e', zip, root]);
  fs.mkdirSync(path.join(root, 'blog'));
  fs.writeFileSync(path.join(root, 'blog', 'page.html'), neighbour_page(other.url));
  const site = await start_server(root, {python: true});
  test.on_end(site.stop);

  const tab = await test.open(test.browser, `${site.url}blog/page.html`);
  assert.deepEqual(await neighbour_state(tab), as_it_was, 'the site\'s page before combsweep was opened');
  await run_combsweep(tab, site.url, test);
  await test.visit(tab, `${site.url}blog/page.html`);
  assert.deepEqual(await neighbour_state(tab), as_it_was, 'the site\'s page after combsweep ran');
  await test.visit(tab, `${site.url}no-such-page`);
  assert.equal(await tab.evaluate(() => window.crossOriginIsolated), false, 'the site\'s 404 page is isolated');
  test.forgive(test.browser, /status of 404/);  // the browser's word on the 404 page
  console.log('ok: the site\'s own pages are as they were after combsweep ran at its root');

  // The folder holds something else now: combsweep's worker takes itself away.
  for (const name of fs.readdirSync(root)) {
    if (name !== 'blog') {
      fs.rmSync(path.join(root, name), {recursive: true});
    }
  }
  fs.writeFileSync(path.join(root, 'index.html'), neighbour_page(other.url));
  await test.visit(tab, site.url);
  await neighbour_state(tab);
  await test.visit(tab, site.url);
  const left = await neighbour_state(tab);
  const registrations = await tab.evaluate(async () => (await navigator.serviceWorker.getRegistrations()).length);
  assert.deepEqual({...left, registrations}, {...as_it_was, registrations: 0},
                   'two visits after the folder was replaced');
  test.forgive(test.browser, /status of 404/);  // the browser's word on the worker's script, gone
  console.log('ok: two visits after the folder was replaced, nothing of combsweep is left');

  // A site whose own worker serves the folder already (the site's root): combsweep leaves it be.
  const taken = folder(test, 'taken');
  execFileSync('/usr/bin/python3', ['-m', 'zipfile', '-e', zip, taken]);
  fs.writeFileSync(path.join(taken, 'sw.js'), "self.addEventListener('install', () => self.skipWaiting());\n" +
                   "self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));\n");
  fs.writeFileSync(path.join(taken, 'site.html'), '<!doctype html><title>the site</title><link rel="icon" ' +
                   'href="data:,"><script>navigator.serviceWorker.register("sw.js", {scope: "./"}).then(() => ' +
                   'navigator.serviceWorker.ready).then(() => { window.ready = true; });</script>\n');
  const theirs = await start_server(taken, {python: true});
  test.on_end(theirs.stop);
  await test.visit(tab, `${theirs.url}site.html`);
  await page_of.wait_for(tab, 'the site\'s worker', 20000, () => window.ready === true);
  await test.visit(tab, theirs.url);
  const status = await page_of.wait_for_status(tab, /needs a folder of its own/, 20000);
  assert.ok(status.startsWith(`Another service worker (${theirs.url}sw.js) serves this folder of the site`), status);
  const kept = await tab.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return {script: registration && registration.active && registration.active.scriptURL,
            escape: document.getElementById('escape').disabled};
  });
  assert.deepEqual(kept, {script: `${theirs.url}sw.js`, escape: true}, 'the site\'s own worker');
  console.log(`ok: beside the site's own worker: ${status}`);
});
