// When the engine's page process crashes mid-test (WebKit's does, now and then,
// on a busy machine), tests/web/run.cjs runs the test once more in a new
// browser rather than failing the page for the browser's fault: here the first
// attempt kills WebKit's web processes while the sweep runs, and the test must
// still pass on a later attempt, with the picture whole. That kill is the
// test's own: a crash the engine has by itself in the attempt after it still
// gets its one more attempt.
'use strict';

const assert = require('node:assert/strict');
const page_of = require('./page.cjs');
const {poll} = require('./poll.cjs');
const {run_test} = require('./run.cjs');

let attempts = 0;

run_test('a crash of the page process runs the test again', async (test) => {
  attempts += 1;
  const {url} = await test.serve();
  const tab = await test.open(test.browser, url);
  await page_of.wait_for_status(tab, /^Running combsweep/, 60000);
  if (attempts === 1) {
    test.browser.kill_page_process();
    assert.ok(await poll(30000, () => test.browser.crashed()), 'MiniBrowser did not see its page process end');
    assert.fail('the page process was killed');
  }
  assert.ok(test.browser.killed_on_purpose === false, 'a later attempt runs in a new browser');
  await page_of.wait_for_row(tab, 60000);
  page_of.expect_valid_picture((await page_of.read_canvas(tab)).raw);
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
});
