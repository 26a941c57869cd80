// What the site around combsweep has, for the tests of combsweep as a
// neighbour: a page of the site's own that shows an image, a frame and a
// script of another origin (a server of its own, which sends no CORP or CORS
// headers, as most do not), and what that page shows once it has loaded. A
// page that an isolated document's policy reaches, or a service worker that
// adds the headers to it, loses the image, the frame and the script.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const page_of = require('./page.cjs');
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

// The other origin, serving its image, frame and script; its URL.
async function other_origin(test) {
  const dir = folder(test, 'other-origin');
  fs.writeFileSync(path.join(dir, 'dot.png'), dot);
  fs.writeFileSync(path.join(dir, 'frame.html'),
                   '<!doctype html><title>frame</title><script>parent.postMessage("framed", "*")</script>\n');
  fs.writeFileSync(path.join(dir, 'script.js'), 'window.other_script_ran = true;\n');
  const server = await start_server(dir, {python: true});
  test.on_end(server.stop);
  return server.url;
}

// A page of the site's own that shows what the other origin at `other` serves.
function neighbour_page(other) {
  return `<!doctype html><title>the site's own page</title><link rel="icon" href="data:,">
<script>window.heard = []; addEventListener('message', (event) => window.heard.push(event.data));</script>
<img src="${other}dot.png" alt="">
<iframe src="${other}frame.html"></iframe>
<script src="${other}script.js"></script>
`;
}

// What the site's page in `tab` shows of the other origin once it has loaded: the image, the
// frame and the script, whether the page is isolated, whether a service worker controls it, and
// whether any of its requests, itself included, went through one (a timing entry's workerStart).
async function neighbour_state(tab) {
  return page_of.wait_for(tab, 'the neighbour page loaded', 20000, () => {
    const image = document.querySelector('img');
    if (document.readyState !== 'complete' || !image || !image.complete) {
      return null;
    }
    const entries = performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'));
    return {image: image.naturalWidth > 0, frame: window.heard.includes('framed'),
            script: window.other_script_ran === true, isolated: window.crossOriginIsolated,
            controlled: Boolean(navigator.serviceWorker && navigator.serviceWorker.controller),
            through_a_worker: entries.filter((entry) => entry.workerStart > 0).map((entry) => entry.name)};
  });
}

// What the site's page shows when nothing of combsweep reaches it.
const as_it_was = {image: true, frame: true, script: true, isolated: false, controlled: false, through_a_worker: []};

module.exports = {folder, other_origin, neighbour_page, neighbour_state, as_it_was};
