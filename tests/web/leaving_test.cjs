// Leaving the page mid-sweep. A reload runs a new sweep, every row of it as the
// sweep draws it (exact, or caught up where the machine held it up), and
// Escape ends it with status 0, with no error in the console of either; taken to
// another address, the old page leaves nothing of the program running: no
// thread of the browser stays busy (the program's loop keeps a core busy while
// it runs), and where the driver sees the browser's workers, none is left.
'use strict';

const assert = require('node:assert/strict');
const page_of = require('./page.cjs');
const {poll} = require('./poll.cjs');
const {run_test} = require('./run.cjs');
const {busy_threads} = require('./threads.cjs');

// Waits until no thread of the browser keeps a core busy; those still busy after the bound.
async function until_none_busy(browser, bound_ms) {
  let busy = [];
  await poll(bound_ms, async () => {
    busy = await busy_threads(browser.pid, {window_ms: 500});
    return busy.length === 0;
  }, 0);
  return busy;
}

run_test('a reload mid-sweep runs a new sweep, and leaving the page leaves nothing running', async (test) => {
  const {url} = await test.serve();
  const tab = await test.open(test.browser, url);
  await page_of.wait_for_row(tab, 60000, 100);
  // The program's loop polls until Escape, the sweep done or not: seen on a busy machine too, if
  // with less than a core, once in a while.
  assert.ok(await poll(15000, async () => (await busy_threads(test.browser.pid, {share: 0.25})).length > 0, 0),
            'no thread of the browser is busy while the program runs');
  await tab.reload();
  assert.equal(await tab.evaluate(() => window.combsweep_test.loads), 2, 'the page was not reloaded');
  await page_of.wait_for_row(tab, 60000);
  const judged = page_of.expect_valid_picture((await page_of.read_canvas(tab)).raw, 'the sweep after the reload');
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
  console.log(`ok: a reload mid-sweep runs a new sweep, whole: ${judged.report}`);

  await test.visit(tab, url);
  await page_of.wait_for_row(tab, 60000, 100);
  await test.visit(tab, 'about:blank');
  const busy = await until_none_busy(test.browser, 10000);
  assert.deepEqual(busy, [], 'threads of the browser still busy after the page was left');
  if (test.can.all_workers === true) {
    assert.equal(test.browser.dedicated_workers(), 0, 'workers still run after the page was left');
  }
  console.log('ok: the page left mid-sweep leaves nothing running');
});
