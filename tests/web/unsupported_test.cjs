// A browser that cannot run combsweep says what is missing and how to serve
// the page, at once, rather than showing a blank canvas or hanging: the page
// served without the two isolation headers, and the page opened from a file.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const {pathToFileURL} = require('node:url');
const page_of = require('./page.cjs');
const {run_test, web_dir} = require('./run.cjs');

const how_to_serve = 'Serve this folder with "scripts/run --web", or with any web server that sends the headers ' +
  '"Cross-Origin-Opener-Policy: same-origin" and "Cross-Origin-Embedder-Policy: require-corp".';

run_test('without the isolation headers, or from a file, the page says what is missing', async ({url, browser}) => {
  const cases = [
    {what: 'served without the headers', url, says: 'The server did not send the two headers'},
    {what: 'opened from a file', url: pathToFileURL(path.join(web_dir, 'index.html')).href,
     says: 'This page was opened from a file'},
  ];
  for (const c of cases) {
    const page = await browser.open(c.url);
    const status = await page_of.wait_for_status(page, /Serve this folder/, 10000);
    assert.ok(status.startsWith(c.says), `${c.what}: ${status}`);
    assert.ok(status.endsWith(how_to_serve), `${c.what}: ${status}`);
    assert.equal(page.workers().length, 0, `${c.what}: the program was started`);
    assert.equal(await page.evaluate(() => document.querySelector('script[src="combsweep.js"]')), null,
                 `${c.what}: combsweep.js was loaded`);
    await page.close();
  }
}, {isolation: false});
