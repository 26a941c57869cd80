// The sweep in the browser: every pixel of the canvas is as the closed form
// has it at 32 bits (a run that a busy machine held up catches up, and is run
// again), Escape on the page ends it with status 0, and every thread of it
// stops.
'use strict';

const assert = require('node:assert/strict');
const page_of = require('./page.cjs');
const {run_test} = require('./run.cjs');

run_test('the canvas holds the exact picture, and Escape ends it with status 0', async (test) => {
  const {url} = await test.serve();
  let tab;
  await page_of.expect_exact_runs(async () => {
    // Each run again in the one tab, which stays in front (WebKit's driver opens new tabs behind it).
    if (tab) {
      await test.visit(tab, url);
    } else {
      tab = await test.open(test.browser, url);
    }
    await page_of.wait_for_row(tab, 60000);
    const canvas = await page_of.read_canvas(tab);
    assert.equal(canvas.width, 640);
    assert.equal(canvas.height, 480);
    assert.ok(await page_of.workers_running(tab) > 0, 'the program runs on no worker');

    assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
    assert.ok(await page_of.workers_gone(tab, 10000), 'workers of the program still run after its end');
    return canvas.raw;
  });
});
