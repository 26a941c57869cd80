// The sweep in the browser while a busy process competes for every core of the
// machine: the last row shows, the picture is a valid sweep (every row one
// comb of value 10*y; a phase may be skipped, as the catch-up says), and
// Escape ends it with status 0.
'use strict';

const assert = require('node:assert/strict');
const {busy_loops} = require('./busy.cjs');
const page_of = require('./page.cjs');
const {run_test} = require('./run.cjs');

run_test('with every core busy every row holds one comb, and Escape ends it with 0', async (test) => {
  const {url} = await test.serve();
  const hogs = busy_loops();
  try {
    const tab = await test.open(test.browser, url);
    await page_of.wait_for_row(tab, 120000);
    const judged = page_of.expect_valid_picture((await page_of.read_canvas(tab)).raw);
    console.log(`${hogs.count} busy processes: ${judged.report}`);
    assert.equal(await page_of.end_with_escape(tab, 60000), 'combsweep ended with status 0');
  } finally {
    hogs.stop();
  }
});
