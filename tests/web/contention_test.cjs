// The sweep in the browser while a busy process competes for every core of the
// machine: every row still holds one comb of value 10*y (a phase may be
// skipped, as the catch-up says), the last row shows, and Escape ends it with
// status 0.
'use strict';

const assert = require('node:assert/strict');
const {spawn} = require('node:child_process');
const os = require('node:os');
const page_of = require('./page.cjs');
const {run_test} = require('./run.cjs');

run_test('with every core busy every row holds one comb, and Escape ends it with 0', async (test) => {
  const {url} = await test.serve();
  const cores = os.availableParallelism();
  const hogs = Array.from({length: cores}, () => spawn('sh', ['-c', 'while :; do :; done'], {stdio: 'ignore'}));
  try {
    const tab = await test.open(test.browser, url);
    await page_of.wait_for_row(tab, 120000);
    const combs = page_of.check_picture('combs', (await page_of.read_canvas(tab)).raw);
    assert.ok(combs.passed, combs.report);
    console.log(`${cores} busy processes: ${combs.report.trim()}`);
    assert.equal(await page_of.end_with_escape(tab, 60000), 'combsweep ended with status 0');
  } finally {
    for (const hog of hogs) {
      hog.kill('SIGKILL');
    }
  }
});
