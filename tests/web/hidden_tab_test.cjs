// A hidden tab: another tab brought to the front for a second mid-sweep, then
// this one again. The timer keeps counting on its worker meanwhile, so once
// the page shows again its canvas shows every row drawn by then (far more
// than before it was hidden) within two display frames, and the sweep
// finishes: one comb on every row (a stall long enough skips a phase, as the
// catch-up says). Escape then ends it with status 0, with no error.
'use strict';

const assert = require('node:assert/strict');
const page_of = require('./page.cjs');
const {run_test} = require('./run.cjs');

// The lowest row of the canvas that shows something, -1 if none does.
function last_row_shown() {
  const canvas = document.getElementById('canvas');
  const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  for (let y = canvas.height - 1; y >= 0; --y) {
    for (let i = y * canvas.width * 4; i < (y + 1) * canvas.width * 4; i += 4) {
      if (rgba[i] || rgba[i + 1] || rgba[i + 2]) {
        return y;
      }
    }
  }
  return -1;
}

run_test('hidden for a second mid-sweep, the page shows every row drawn meanwhile and finishes', async (test) => {
  const {url} = await test.serve();
  const tab = await test.open(test.browser, url);
  await page_of.wait_for_row(tab, 60000, 100);
  const before = await tab.evaluate(last_row_shown);

  const other = await test.open(test.browser, 'about:blank');
  await other.front();
  await page_of.wait_for(tab, 'the page hidden', 5000, () => document.visibilityState === 'hidden');
  await page_of.pause(1000);
  await tab.front();
  await page_of.wait_for(tab, 'the page shown again', 5000, () => document.visibilityState === 'visible');
  await tab.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(1)))));
  const after = await tab.evaluate(last_row_shown);
  // A second is 200 rows at the timer's pace; half of them is far more than the page could draw
  // in two frames if it had stood still.
  assert.ok(after >= Math.min(479, before + 100),
            `row ${before} showed before the page was hidden, only row ${after} two frames after it showed again`);
  console.log(`ok: row ${before} before the page was hidden for a second, row ${after} as it showed again`);

  await page_of.wait_for_row(tab, 60000);
  console.log(page_of.expect_valid_picture((await page_of.read_canvas(tab)).raw).report);
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
}, {needs: ['hide_tab']});
