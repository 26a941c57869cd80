// Run again (web/page/run_again.js): off while the page loads, saying why;
// on once the program runs; off while the row or the length chosen is not a
// whole one in its range, saying so. Pressed after a sweep with no hold-up
// chosen, it starts a second sweep in the same tab, which is exact; with a
// hold-up at row 150 for a length chosen with one click (250 ms), one held up
// for that length at that row, the choice kept in the form and its length's
// button pressed. Each is one load of the page, never two.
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

// Chooses in the form: a hold-up at `row` for `ms` (typed), or none when `row` is null.
function choose(row, ms) {
  const held = document.getElementById('again-held');
  held.checked = row !== null;
  held.dispatchEvent(new Event('change', {bubbles: true}));
  if (row !== null) {
    for (const [id, value] of [['again-row', row], ['again-for', ms]]) {
      const field = document.getElementById(id);
      field.value = String(value);
      field.dispatchEvent(new Event('input', {bubbles: true}));
    }
  }
}

// The lengths' buttons that are pressed.
function pressed_lengths() {
  return [...document.querySelectorAll('#again-lengths button[aria-pressed="true"]')].map((button) => button.value);
}

// Presses a control of the page with the mouse, as a person would, once it is scrolled into view.
async function press(tab, selector) {
  const box = await tab.evaluate((chosen) => {
    const control = document.querySelector(chosen);
    control.scrollIntoView({block: 'center'});
    const shown = control.getBoundingClientRect();
    return {x: shown.left + shown.width / 2, y: shown.top + shown.height / 2};
  }, selector);
  await tab.press_at(box.x, box.y);
}

const press_run_again = (tab) => press(tab, '#again');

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
  const refusals = [];
  for (const [row, ms, why] of [[0, 140, 'The row to hold it up at is a whole number from 1 to 479.'],
                                [480, 140, 'The row to hold it up at is a whole number from 1 to 479.'],
                                [150, 0, 'The length to hold it up for is a whole number of ms from 1 to 1000.'],
                                [150, 1001, 'The length to hold it up for is a whole number of ms from 1 to 1000.'],
                                [150, '140.5', 'The length to hold it up for is a whole number of ms from 1 to 1000.']]) {
    await tab.evaluate(choose, row, ms);
    const refused = await tab.evaluate(form);
    assert.deepEqual({off: refused.off, why: refused.why}, {off: true, why}, `row ${row} for ${ms} ms chosen`);
    refusals.push(`${row}/${ms}`);
  }
  await tab.evaluate(choose, 1, 1);
  assert.equal((await tab.evaluate(form)).off, false, 'row 1 for 1 ms chosen');
  console.log(`ok: Run again off while the page loads ("${loading.why}") and for ${refusals.join(', ')}; on for 1/1`);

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

  // Run again held up at row 150 for a length chosen with a click: held as asked, the choice kept.
  const before = (await tab.evaluate(form)).loads;
  await tab.evaluate(choose, 150, 140);
  await press(tab, '#again-lengths button[value="250"]');
  assert.deepEqual(await tab.evaluate(pressed_lengths), ['250'], 'the length chosen with a click');
  assert.equal((await tab.evaluate(form)).ms, '250');
  await press_run_again(tab);
  const said = await page_of.wait_for(tab, 'the hold-up asked for, judged', 60000, (loads) => {
    const text = document.getElementById('hold-up-said').textContent;
    return window.combsweep_test && window.combsweep_test.loads > loads && /skipped a phase|skipped none/.test(text) &&
      text;
  }, before);
  const kept = await tab.evaluate(form);
  assert.deepEqual({held: kept.held, row: kept.row, ms: kept.ms, loads: kept.loads},
                   {held: true, row: '150', ms: '250', loads: before + 1}, 'the choice, run again');
  assert.deepEqual(await tab.evaluate(pressed_lengths), ['250'], 'the length\'s button, run again');
  assert.match(said, /^combsweep was held up for 250 ms while it drew row 150, /, 'held up as chosen');
  assert.match(await tab.evaluate(() => location.search), /^\?hold-up-at=150&hold-up-for=250$/, 'the address');
  assert.equal(await page_of.end_with_escape(tab, 30000), 'combsweep ended with status 0');
  console.log(`ok: Run again held up at row 150 for 250 ms, chosen with a click, as asked, the choice kept: ${said.split('. ')[0]}`);
});
