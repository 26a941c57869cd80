// The sweep in the browser while two busy processes compete for the cores:
// every row still holds one comb of value 10*y, the last row shows, and
// Escape ends it with status 0.
'use strict';

const assert = require('node:assert/strict');
const {spawn} = require('node:child_process');
const page_of = require('./page.cjs');
const {run_test} = require('./run.cjs');

run_test('under two busy processes every row holds one comb, and Escape ends it with 0', async ({url, browser}) => {
  const hogs = [0, 1].map(() => spawn('sh', ['-c', 'while :; do :; done'], {stdio: 'ignore'}));
  try {
    const page = await browser.open(url);
    await page_of.wait_for_last_row(page, 120000);
    const combs = page_of.check_picture('combs', (await page_of.read_canvas(page)).raw);
    assert.ok(combs.passed, combs.report);
    console.log(combs.report.trim());
    assert.equal(await page_of.end_with_escape(page, 60000), 'combsweep ended with status 0');
  } finally {
    for (const hog of hogs) {
      hog.kill('SIGKILL');
    }
  }
});
