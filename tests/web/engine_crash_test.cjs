// When the engine's page process crashes mid-test (WebKit's does, now and then,
// on a busy machine), tests/web/run.cjs runs the test once more in a new
// browser rather than failing the page for the browser's fault: here the first
// attempt kills WebKit's web processes while the sweep runs, and the test must
// still pass, on its second attempt, with the picture whole.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const page_of = require('./page.cjs');
const {run_test} = require('./run.cjs');

let attempts = 0;

run_test('a crash of the page process runs the test again', async (test) => {
  attempts += 1;
  const {url} = await test.serve();
  const tab = await test.open(test.browser, url);
  await page_of.wait_for_status(tab, /^Running combsweep/, 60000);
  if (attempts === 1) {
    // The browser's processes are in the driver's process group.
    execFileSync('pkill', ['-KILL', '-g', String(test.browser.pid), 'WebKitWebProces']);
    await page_of.wait_for_row(tab, 30000);
    assert.fail('the page went on though its process was killed');
  }
  assert.equal(attempts, 2, 'the test ran again once');
  await page_of.wait_for_row(tab, 60000);
  page_of.expect_valid_picture((await page_of.read_canvas(tab)).raw);
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
});
