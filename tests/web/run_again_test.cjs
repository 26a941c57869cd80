// Run again (web/page/run_again.js): off while the page loads, saying why;
// on once the program runs; off while the row chosen is not one, saying so.
// Pressed after a sweep with no hold-up chosen, it starts a second sweep in
// the same tab, which is exact; with a hold-up at row 150 for 140 ms chosen,
// one that catches up as asked (the left comb skips once), the choice kept in
// the form. Each is one load of the page, never two.
'use strict';

const assert = require('node:assert/strict');
const page_of = require('./page.cjs');
const {run_test} = require('./run.cjs');
const {start_slow_link} = require('./server.cjs');

// The form: whether Run again is off, why, and the choice in it.
function form() {
  return {off: document.getElementById('again').disabled, why: document.getElementById('again-why').textContent,
          held: document.getElementById('again-held').checked, row: document.getElementById('again-row').value,
          ms: document.getElementById('again-for').value, loads: window.combsweep_test.loads};
}

// Chooses in the form: a hold-up at `row` for `ms`, or none when `row` is null.
function choose(row, ms) {
  const held = document.getElementById('again-held');
  held.checked = row !== null;
  held.dispatchEvent(new Event('change', {bubbles: true}));
  if (row !== null) {
    const field = document.getElementById('again-row');
    field.value = String(row);
    field.dispatchEvent(new Event('input', {bubbles: true}));
    document.getElementById('again-for').value = String(ms);
  }
}

// Presses Run again with the mouse, as a person would, once it is scrolled into view.
async function press_run_again(tab) {
  const box = await tab.evaluate(() => {
    document.getElementById('again').scrollIntoView({block: 'center'});
    const button = document.getElementById('again').getBoundingClientRect();
    return {x: button.left + button.width / 2, y: button.top + button.height / 2};
  });
  await tab.press_at(box.x, box.y);
}

run_test('Run again starts a new sweep in the same page, held up as chosen, and is off while it cannot',
         async (test) => {
  const {url} = await test.serve();
  const link = await start_slow_link(url, {slow: /combsweep\.wasm$/, bytes_per_second: 200 * 1024});
  test.on_end(link.stop);
  const tab = await test.open(test.browser, link.url);
  const loading = await tab.evaluate(form);
  assert.deepEqual({off: loading.off, why: loading.why}, {off: true, why: 'Run again is on once combsweep has started.'},
                   'while the page loads');
  await page_of.wait_for_status(tab, /^Running combsweep/, 90000);
  assert.equal((await tab.evaluate(form)).off, false, 'Run again once the program runs');
  await tab.evaluate(choose, 0, 140);
  const refused = await tab.evaluate(form);
  assert.deepEqual({off: refused.off, why: refused.why},
                   {off: true, why: 'The row to hold it up at is one from 1 to 479.'}, 'row 0 chosen');
  console.log(`ok: Run again off while the page loads ("${loading.why}") and for row 0 ("${refused.why}")`);

  // Run again with no hold-up: a second sweep, exact, in one more load of the page.
  await page_of.expect_exact_runs(async () => {
    await page_of.wait_for_row(tab, 60000);
    const before = (await tab.evaluate(form)).loads;
    await tab.evaluate(choose, null);
    await press_run_again(tab);
    await page_of.wait_for(tab, 'the page loaded again', 30000, (loads) => window.combsweep_test &&
                           window.combsweep_test.loads > loads && document.getElementById('status').textContent
                             .startsWith('Running combsweep'), before);
    await page_of.wait_for_row(tab, 60000);
    const again = await tab.evaluate(form);
    assert.equal(again.loads, before + 1, 'Run again loaded the page more than once');
    assert.equal(await tab.evaluate(() => document.getElementById('hold-up-said').textContent), '',
                 'a sweep run again with no hold-up says something of one');
    return (await page_of.read_canvas(tab)).raw;
  });
  console.log('ok: Run again with no hold-up gave an exact sweep');

  // Run again held up at row 150 for 140 ms: caught up as asked, the choice kept.
  await page_of.expect_exact_runs(async () => {
    const before = (await tab.evaluate(form)).loads;
    await tab.evaluate(choose, 150, 140);
    await press_run_again(tab);
    const said = await page_of.wait_for(tab, 'the hold-up asked for, judged', 60000, (loads) => {
      const text = document.getElementById('hold-up-said').textContent;
      return window.combsweep_test && window.combsweep_test.loads > loads && /skipped a phase|never reach/.test(text) &&
        text;
    }, before);
    const kept = await tab.evaluate(form);
    assert.deepEqual({held: kept.held, row: kept.row, ms: kept.ms, loads: kept.loads},
                     {held: true, row: '150', ms: '140', loads: before + 1}, 'the choice, run again');
    assert.match(said, /^combsweep was held up for \d+ ms while it drew row 150\./, 'held up as chosen');
    const left_once = /The left comb skipped a phase between rows 1[5-9]\d and \d+ .*the right comb skipped none/.test(said);
    console.log(said);
    return {verdict: left_once ? 'exact' : 'caught up', report: said};
  }, (verdict) => verdict);
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
  console.log('ok: Run again held up at row 150 for 140 ms caught up as asked, the choice kept');
});
