// The program's threads in the browser, seen from the machine's process table
// once the sweep has finished: its loop polls without sleeping, by design, and
// keeps one thread busy; the library's timer thread sleeps between its ticks
// (web/patches/03: Emscripten's select() does not wait, and without the patch
// the timer thread spins a second core for nothing). So at most one thread of
// the whole browser uses more than a quarter of a core, leaving aside Mesa's
// software rasteriser (its llvmpipe-N threads), which composites the browser's
// frames on a machine without a GPU: on 2 cores, WebKit's two took a third of
// a core each.
'use strict';

const assert = require('node:assert/strict');
const page_of = require('./page.cjs');
const {run_test} = require('./run.cjs');
const {busy_threads} = require('./threads.cjs');

run_test('the program keeps one thread busy, its loop, and its timer thread sleeps', async (test) => {
  const {url} = await test.serve();
  const tab = await test.open(test.browser, url);
  await page_of.wait_for_row(tab, 60000);
  const busy = await busy_threads(test.browser.pid, {window_ms: 2000, share: 0.25});
  console.log(`threads busy over 2 s: ${JSON.stringify(busy)}`);
  const rasteriser = /^llvmpipe-\d+$/;
  assert.ok(busy.filter((thread) => !rasteriser.test(thread.name)).length <= 1, `more than one thread of the browser is busy: ${JSON.stringify(busy)}`);
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
});
